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

// The attributes a declared case may be given, one line each, in the order
// that designated initialisers name them: ATTRIBUTE(type, name, default).
// Every struct that carries them is made from this list (CaseAttributes
// here, a table's rows in runner/table_case.hpp), and the declared row takes
// each of them by name, so adding an attribute is adding its line here.
#define RUNNER_CASE_ATTRIBUTES(ATTRIBUTE)          \
  ATTRIBUTE(bool, ignore, false)                   \
  ATTRIBUTE(OptionalText, ignore_message, {})      \
  ATTRIBUTE(ExpectedFailure, expected_failure, {}) \
  ATTRIBUTE(CaseKind, case_kind, CaseKind::Unit)

// One attribute as a member with its default, for RUNNER_CASE_ATTRIBUTES.
#define RUNNER_CASE_ATTRIBUTE_MEMBER(type, name, default_value) type name = default_value;

// What a declared case may say about itself beyond its name and body: the
// fields of its row that are not about where it is declared.
struct CaseAttributes {
  RUNNER_CASE_ATTRIBUTES(RUNNER_CASE_ATTRIBUTE_MEMBER)

  // The attributes of anything that carries them all by name (a table's rows).
  template <class Carrier>
  static constexpr CaseAttributes of(const Carrier& carrier) {
    CaseAttributes attributes;
#define RUNNER_CASE_ATTRIBUTE_COPY(type, name, default_value) attributes.name = carrier.name;
    RUNNER_CASE_ATTRIBUTES(RUNNER_CASE_ATTRIBUTE_COPY)
#undef RUNNER_CASE_ATTRIBUTE_COPY
    return attributes;
  }
};

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
