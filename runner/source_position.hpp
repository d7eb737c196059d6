#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include <cstdint>
#include <string_view>

namespace runner {

// A position in a case's source file, shown in the failure report.
// `file` is static text (for instance a case table's source_path).
struct SourcePosition {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
