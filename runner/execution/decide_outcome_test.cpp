/*
 * Checks decide_outcome through two tables and one single case. The first table pairs an
 * expectation with a failure, or with none, and compares both the outcome's kind and its exact
 * message, with time limits left out. The second fixes the limits and varies case kind, measured
 * time and the ensure_time switch, comparing the kind alone. The last shows that a long run passes
 * when no limits are given. No case body is run here: descriptors, failures and durations are made
 * by hand.
 */
#include "runner/execution/decide_outcome.hpp"

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Kind = TestOutcome::Kind;

// The first member is is_text: it decides whether the text or the type name is used, so the other
// string stays empty.
RaisedFailure text_failure(std::string text) { return RaisedFailure{true, std::move(text), {}}; }
RaisedFailure typed_failure(std::string type) { return RaisedFailure{false, {}, std::move(type)}; }

// One expectation met by one ending. An empty failure means the body returned normally, and an
// empty message is itself checked, so Passed and plain Failed must carry no text.
struct OutcomeRow {
  ExpectedFailure expected;
  std::string_view source_path;
  std::optional<RaisedFailure> failure;
  Kind kind;
  std::string message;
};

RUNNER_TABLE_CASE(
    decide_outcome_maps_expectation_and_failure_to_outcome, OutcomeRow,
    {{"none_returns", {ExpectedFailure::none(), "t.cpp", std::nullopt, Kind::Passed, ""}},
     {"none_raises", {ExpectedFailure::none(), "t.cpp", text_failure("boom"), Kind::Failed, ""}},
     {"none_raises_non_text", {ExpectedFailure::none(), "t.cpp", typed_failure("int"), Kind::Failed, ""}},
     {"any_raises_text", {ExpectedFailure::any(), "t.cpp", text_failure("boom"), Kind::Passed, ""}},
     {"any_raises_non_text", {ExpectedFailure::any(), "t.cpp", typed_failure("int"), Kind::Passed, ""}},
     {"any_returns",
      {ExpectedFailure::any(), "tests/x.cpp", std::nullopt, Kind::FailedWithMessage,
       "test did not panic as expected at tests/x.cpp:41:7"}},
     {"containing_returns",
      {ExpectedFailure::containing("x"), "tests/x.cpp", std::nullopt, Kind::FailedWithMessage,
       "test did not panic as expected at tests/x.cpp:41:7"}},
     {"returns_without_source_path",
      {ExpectedFailure::any(), "", std::nullopt, Kind::FailedWithMessage, "test did not panic as expected"}},
     {"containing_matches",
      {ExpectedFailure::containing("exit code"), "t.cpp", text_failure("wrong exit code: 3"), Kind::Passed, ""}},
     {"containing_empty_matches_anything",
      {ExpectedFailure::containing(""), "t.cpp", text_failure(""), Kind::Passed, ""}},
     {"containing_is_case_sensitive",
      {ExpectedFailure::containing("Exit"), "t.cpp", text_failure("exit"), Kind::FailedWithMessage,
       "panic did not contain expected string\n      panic message: \"exit\"\n expected substring: "
       "\"Exit\""}},
     {"containing_quotes_and_escapes",
      {ExpectedFailure::containing("q\"\\"), "t.cpp",
       text_failure("line\none\ttab \"q\" back\\slash \x1b[0m \x7f nul\0end"s), Kind::FailedWithMessage,
       "panic did not contain expected string\n      panic message: \"line\\none\\ttab \\\"q\\\" "
       "back\\\\slash \\u{1b}[0m \\u{7f} nul\\0end\"\n expected substring: \"q\\\"\\\\\""}},
     {"containing_keeps_unicode_and_escapes_c1",
      {ExpectedFailure::containing("\r"), "t.cpp", text_failure("caf\xC3\xA9 \xC2\x85 \xFF"), Kind::FailedWithMessage,
       "panic did not contain expected string\n      panic message: \"caf\xC3\xA9 \\u{85} "
       "\xEF\xBF\xBD\"\n expected substring: \"\\r\""}},
     {"containing_non_text",
      {ExpectedFailure::containing("boom"), "t.cpp", typed_failure("int"), Kind::FailedWithMessage,
       "expected panic with string value,\n found non-string value: `int`\n     expected substring: "
       "\"boom\""}}}) {
  CaseDescriptor descriptor;
  descriptor.name = "golden_row";
  descriptor.source_path = row.source_path;
  descriptor.start_line = 41;
  descriptor.start_col = 7;
  descriptor.expected_failure = row.expected;
  // With neither limits nor a time, the time check can't change the result, so the rows test the
  // expectation rules alone.
  TestOutcome outcome = decide_outcome(descriptor, row.failure, std::nullopt, std::nullopt);
  RUNNER_EXPECT_EQ(outcome.kind, row.kind);
  RUNNER_EXPECT_EQ(outcome.message, row.message);
}

// An empty exec_time stands for a run that was not timed, and raises chooses between a text
// failure and a normal return.
struct TimeRow {
  CaseKind kind;
  bool ensure_time;
  std::optional<Duration> exec_time;
  bool raises;
  Kind outcome;
};

// The integration rows bracket the boundary: 1000ms meets the critical time and exceeds the limit,
// while one nanosecond less passes. The unit row at 20ms and the doc row at 39ms would come out
// differently if they were held to another kind's pair. For the unknown kind the body below sets
// no pair, so its 120s comes from thresholds_for.
RUNNER_TABLE_CASE(decide_outcome_passed_case_reaching_its_critical_time_exceeds_the_limit, TimeRow,
                  {{"integration_at_critical", {CaseKind::Integration, true, 1000ms, false, Kind::TimeLimitExceeded}},
                   {"integration_just_below", {CaseKind::Integration, true, 1000ms - 1ns, false, Kind::Passed}},
                   {"integration_above", {CaseKind::Integration, true, 5s, false, Kind::TimeLimitExceeded}},
                   {"unit_uses_its_own_pair", {CaseKind::Unit, true, 20ms, false, Kind::TimeLimitExceeded}},
                   {"doc_uses_its_own_pair", {CaseKind::Doc, true, 39ms, false, Kind::Passed}},
                   {"unknown_fixed_at_120s", {CaseKind::Unknown, true, 120s, false, Kind::TimeLimitExceeded}},
                   {"unknown_below_120s", {CaseKind::Unknown, true, 119s, false, Kind::Passed}},
                   {"report_time_only", {CaseKind::Integration, false, 5s, false, Kind::Passed}},
                   {"no_time_measured", {CaseKind::Integration, true, std::nullopt, false, Kind::Passed}},
                   {"failing_case_stays_failing", {CaseKind::Integration, true, 5s, true, Kind::Failed}}}) {
  // The expected failure stays at its default, and the rows rely on that meaning none: a normal
  // return must pass and a raised failure must give plain Failed.
  CaseDescriptor descriptor;
  descriptor.case_kind = row.kind;
  TimeLimits limits;
  limits.ensure_time = row.ensure_time;
  // Each pair is a warning time followed by the critical time, and the three kinds have different
  // values so that a mix-up shows. Only the second number affects the outcome.
  limits.unit_limits = {10ms, 20ms};
  limits.integration_limits = {500ms, 1000ms};
  limits.doctest_limits = {30ms, 40ms};
  std::optional<RaisedFailure> failure;
  if (row.raises) failure = text_failure("boom");
  RUNNER_EXPECT_EQ(decide_outcome(descriptor, failure, limits, row.exec_time).kind, row.outcome);
}

// An hour is far beyond the limits used above, yet the case passes: with no TimeLimits at all the
// measured time is never compared.
RUNNER_CASE(decide_outcome_no_time_limits_means_no_limit) {
  CaseDescriptor descriptor;
  descriptor.case_kind = CaseKind::Unit;
  RUNNER_EXPECT_EQ(decide_outcome(descriptor, std::nullopt, std::nullopt, Duration(std::chrono::hours(1))).kind,
                   Kind::Passed);
}

}  // namespace
}  // namespace runner
