// Cases that skip themselves and failures with context notes, through the
// real execution of a case: what a skip makes of the outcome, the time and
// the output, which failures still fail a skipped case, and which notes a
// failure carries. Failing cases spend the process's backtrace note, which
// the hosting run keeps for its own reports: those run in a child process.
#include <cstdio>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "runner/checks.hpp"
#include "runner/execution/decide_outcome.hpp"
#include "runner/execution/execute_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/skip.hpp"

namespace runner {
namespace {

using testing_support::check_in_child;
using testing_support::exact_reports;
using testing_support::make_case;
using testing_support::run_one;
using Kind = TestOutcome::Kind;

// The line printed before the skip gives the test output to look for: the completed case must come
// back with none.
void prints_then_skips() {
  std::puts("probing");
  skip("no device");
}

// Both skips are swallowed, so the body returns normally. The case still counts as skipped, and
// the second call does not replace the first reason.
void skip_caught() {
  try {
    skip("first reason");
  } catch (...) {
  }
  try {
    skip("second reason");
  } catch (...) {
  }
}

// `expect` records its failure and lets the body go on, so the skip is reached with a failure
// already on record; the case ends as Failed.
void soft_failure_then_skip() {
  expect(false, "before", {"cases.cpp", 5, 3});
  skip("no device");
}

// Swallowing the skip lets the body go on to raise an ordinary exception, which fails the case
// although a skip came first.
void skip_caught_then_a_std_exception() {
  try {
    skip("no device");
  } catch (...) {
  }
  throw std::runtime_error("after the skip");
}

RUNNER_CASE(skip_ends_the_case_ignored_with_its_reason_without_time_or_output) {
  RunOptions options;
  // Even with time limits set, a skipped case must carry no execution time.
  options.time_limits = TimeLimits{};
  CompletedTest completed = run_one(make_case("skips", prints_then_skips), options);
  RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Ignored);
  RUNNER_EXPECT(completed.outcome.skipped_at_run_time);
  RUNNER_EXPECT_EQ(completed.ignore_message(), std::optional<std::string_view>("no device"));
  RUNNER_EXPECT(!(completed.exec_time.has_value()));
  RUNNER_EXPECT_EQ(completed.captured_output, "");
}

RUNNER_CASE(skip_caught_still_skips_with_the_first_reason) {
  CompletedTest completed = run_one(make_case("skip_caught", skip_caught));
  RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Ignored);
  RUNNER_EXPECT_EQ(completed.ignore_message(), std::optional<std::string_view>("first reason"));
}

RUNNER_CASE(skip_failures_before_or_after_the_skip_fail_the_case) {
  check_in_child([] {
    exact_reports();
    CompletedTest soft = run_one(make_case("soft_then_skip", soft_failure_then_skip));
    RUNNER_EXPECT_EQ(soft.outcome.kind, Kind::Failed);
    RUNNER_EXPECT_CONTAINS(soft.captured_output, "failed at cases.cpp:5:3:\nbefore\n");
    CompletedTest raised = run_one(make_case("skip_then_raise", skip_caught_then_a_std_exception));
    RUNNER_EXPECT_EQ(raised.outcome.kind, Kind::Failed);
    RUNNER_EXPECT_CONTAINS(raised.captured_output, "after the skip");
  });
}

// Calls `decide_outcome` directly, with the same skip reason each time. The reason alone gives
// Ignored with "no device", not the declared message; adding the failure "boom" gives Failed; once
// the descriptor expects a failure containing "boom", the same arguments give Passed.
RUNNER_CASE(skip_decided_failure_takes_precedence_and_expected_failure_rules_apply) {
  CaseDescriptor descriptor;
  descriptor.ignore_message = "declared";
  const std::optional<std::string> reason = "no device";
  TestOutcome skipped = decide_outcome(descriptor, std::nullopt, std::nullopt, std::nullopt, reason);
  RUNNER_EXPECT_EQ(skipped.kind, Kind::Ignored);
  RUNNER_EXPECT_EQ(skipped.message, "no device");
  const RaisedFailure failure{true, "boom", {}};
  RUNNER_EXPECT_EQ(decide_outcome(descriptor, failure, std::nullopt, std::nullopt, reason).kind, Kind::Failed);
  descriptor.expected_failure = ExpectedFailure::containing("boom");
  RUNNER_EXPECT_EQ(decide_outcome(descriptor, failure, std::nullopt, std::nullopt, reason).kind, Kind::Passed);
}

RUNNER_CASE(skip_ignore_message_is_the_declared_one_unless_the_case_skipped_itself) {
  CompletedTest declared;
  declared.descriptor.ignore_message = "declared";
  declared.outcome = TestOutcome::ignored();
  RUNNER_EXPECT_EQ(declared.ignore_message(), std::optional<std::string_view>("declared"));
  // The copy differs from `declared` only in its outcome, so a changed message can only come from
  // there.
  CompletedTest skipped = declared;
  skipped.outcome = TestOutcome::skipped("");
  RUNNER_EXPECT_EQ(skipped.ignore_message(), std::optional<std::string_view>(""));
}

// The messages of the failures a body records, as its report shows them.
std::string failure_text(void (*body)()) {
  CompletedTest completed = run_one(make_case("noted", body));
  const std::string& out = completed.captured_output;
  // The first ":\n" ends the heading with the thread and location, so a report ending in "failed
  // at cases.cpp:4:1:\nbare\n" becomes "bare\n". Only the first heading is cut: later failures
  // keep their "at cases.cpp:2:1:" lines. Without a match the whole output is returned, which then
  // shows up in the failed comparison.
  const std::string::size_type head = out.find(":\n");
  return head == std::string::npos ? out : out.substr(head + 2);
}

void notes_in_and_out_of_scope() {
  // The parts are joined as they stand, giving "outer 1 s 2.5"; the spaces come from the
  // arguments.
  auto outer = note("outer ", 1, " ", std::string("s"), " ", 2.5);
  {
    auto inner = note("inner");
    expect(false, "first", {"cases.cpp", 1, 1});
  }
  expect(false, "second", {"cases.cpp", 2, 1});
  std::optional<Note> early;
  early.emplace("kept in an optional");
  auto late = note("late");
  // Ends the older note while the newer `late` lives on, so notes need not end in reverse order of
  // their making. The third failure must show `late` and not this one.
  early.reset();
  check(false, "third", {"cases.cpp", 3, 1});
}

// A note lives on another thread while this one's check fails.
void note_on_another_thread() {
  // `noted` holds the failure back until the other thread's note exists, and `checked` keeps that
  // note alive until the failure is recorded. Without either wait the two might never overlap, and
  // the test would prove nothing.
  std::promise<void> noted;
  std::promise<void> checked;
  std::thread other([&] {
    auto elsewhere = note("on another thread");
    noted.set_value();
    checked.get_future().wait();
  });
  noted.get_future().wait();
  // The body must continue past this failure to release and join the thread: leaving with `other`
  // still joinable would call std::terminate.
  expect(false, "bare", {"cases.cpp", 4, 1});
  checked.set_value();
  other.join();
}

RUNNER_CASE(note_in_scope_ends_each_failure_innermost_last) {
  check_in_child([] {
    exact_reports();
    // Each failure lists its own notes, outermost first: `inner` appears under "first" only, as
    // its block has closed before "second".
    RUNNER_EXPECT_EQ(failure_text(notes_in_and_out_of_scope),
                     "first\ncontext: outer 1 s 2.5\ncontext: inner\n"
                     "at cases.cpp:2:1:\nsecond\ncontext: outer 1 s 2.5\n"
                     "at cases.cpp:3:1:\nthird\ncontext: outer 1 s 2.5\ncontext: late\n");
  });
}

RUNNER_CASE(note_a_failure_with_no_note_in_scope_keeps_its_message) {
  check_in_child([] {
    exact_reports();
    RUNNER_EXPECT_EQ(failure_text(note_on_another_thread), "bare\n");
  });
}

}  // namespace
}  // namespace runner
