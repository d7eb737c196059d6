#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace runner {

class Bencher;

// Which pair of time thresholds applies to a case, and its class in reports.
// The order is fixed: Unit, Integration, Doc, Unknown.
enum class CaseKind { Unit, Integration, Doc, Unknown };

// What a case must do to pass: not fail (None), fail in any way (Any), or
// fail with a message containing `text` (Containing).
struct ExpectedFailure {
  enum class Kind { None, Any, Containing };
  Kind kind = Kind::None;
  std::string_view text{};

  static constexpr ExpectedFailure none() { return {}; }
  static constexpr ExpectedFailure any() { return {Kind::Any, {}}; }
  static constexpr ExpectedFailure containing(std::string_view t) { return {Kind::Containing, t}; }
};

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

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
