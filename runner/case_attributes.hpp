#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// What a case says about itself beyond its name and body: its kind, what it
// must do to pass, and whether it is ignored. Light enough for every file of
// cases to parse: its texts are runner::Text (runner/text.hpp).

#include "runner/text.hpp"

namespace runner {

// Which pair of time thresholds applies to a case, and its class in reports.
// The order is fixed: Unit, Integration, Doc, Unknown.
enum class CaseKind { Unit, Integration, Doc, Unknown };

// What a case must do to pass: not fail (None), fail in any way (Any), or
// fail with a message containing `text` (Containing).
struct ExpectedFailure {
  enum class Kind { None, Any, Containing };
  Kind kind = Kind::None;
  Text text{};

  static constexpr ExpectedFailure none() { return {}; }
  static constexpr ExpectedFailure any() { return {Kind::Any, {}}; }
  static constexpr ExpectedFailure containing(Text t) { return {Kind::Containing, t}; }
};

// What a declared case may say about itself beyond its name and body: the
// fields of its row that are not about where it is declared.
struct CaseAttributes {
  bool ignore = false;
  OptionalText ignore_message{};
  ExpectedFailure expected_failure{};
  CaseKind case_kind = CaseKind::Unit;
};

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
