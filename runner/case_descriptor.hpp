#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runner/case_attributes.hpp"

namespace runner {

class Bencher;

// How the runner starts a case: a plain body that returns or throws, or a
// benchmark body that takes one measuring argument. A plain case whose body
// needs data of its own (a row of a table case) has `plain_with` instead of
// `plain`, called with `context`, which lives as long as the row.
struct CaseEntry {
  enum class Kind { PlainCase, Benchmark };
  Kind kind = Kind::PlainCase;
  void (*plain)() = nullptr;
  void (*bench)(Bencher&) = nullptr;
  void (*plain_with)(const void* context) = nullptr;
  const void* context = nullptr;

  static constexpr CaseEntry plain_case(void (*body)()) { return {Kind::PlainCase, body, nullptr}; }
  static constexpr CaseEntry plain_case_with(void (*body)(const void*), const void* context) {
    return {Kind::PlainCase, nullptr, nullptr, body, context};
  }
  static constexpr CaseEntry benchmark(void (*body)(Bencher&)) { return {Kind::Benchmark, nullptr, body}; }
};

// A registered case's static description: a row of a case table. Plain data
// whose texts live for the whole process; read from any thread, never changed.
struct CaseDescriptor {
  std::string_view name;
  bool ignore = false;
  std::optional<std::string_view> ignore_message{};
  std::string_view source_path;
  std::uint64_t start_line = 0;
  std::uint64_t start_col = 0;
  std::uint64_t end_line = 0;
  std::uint64_t end_col = 0;
  ExpectedFailure expected_failure{};
  bool expects_build_failure = false;
  bool build_only = false;
  CaseKind case_kind = CaseKind::Unknown;
  CaseEntry entry{};
};

// A case table as the runner receives it: read-only references to rows.
using CaseTable = std::span<const CaseDescriptor* const>;

// The declared cases of the program (runner/declare.hpp), ascending by name
// (byte order). Built on the first call, after static initialisation; throws
// std::invalid_argument when two cases share a name or a name holds a control
// character (a table's row name may), with the text that run_declared_cases
// shows.
CaseTable declared_cases();

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
