#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Where in the source something stands: a check's call, a case's
// declaration, a failure. Light enough for every file of cases to parse.

#include <cstdint>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "runner/text.hpp"

namespace runner {

// A position in a source file: the file as the compiler names it (static
// text, such as a case table's source_path), the line and the column. As a
// defaulted argument, here() gives the caller's.
struct SourcePosition {
  Text file{};
  std::uint32_t line = 0;
  std::uint32_t column = 0;

#if defined(__cpp_lib_source_location)
  // Assigned, not cast: where the library's line type is std::uint32_t
  // itself, a cast would be useless (and warned about under -Wuseless-cast).
  static constexpr SourcePosition here(std::source_location where = std::source_location::current()) {
    SourcePosition site;
    site.file = where.file_name();
    site.line = where.line();
    site.column = where.column();
    return site;
  }
#else
  // Compilers whose library lacks std::source_location still have these.
  static constexpr SourcePosition here(const char* file = __builtin_FILE(), std::uint32_t line = __builtin_LINE(),
                                       std::uint32_t column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#endif
};

// The name that the checks' parameters give a position: where a call stands.
using CallSite = SourcePosition;

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
