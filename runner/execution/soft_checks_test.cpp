// Failures recorded on a case, through the real execution of a case: the one
// failure a case with recorded failures ends with, as its report shows it and
// as an expected failure matches it; failed checks that the case's own code
// catches, and checks that fail in tear-down while an exception unwinds.
// Each test runs in a child process: its failing cases spend the process's
// backtrace note, which the hosting run keeps for its own reports.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "runner/checks.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/diagnostics/failure_report.hpp"
#include "runner/execution/execute_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/generated_rows.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using testing_support::check_in_child;
using testing_support::exact_reports;
using testing_support::make_case;
using testing_support::run_one;
using Kind = TestOutcome::Kind;

std::atomic<std::uint64_t> body_thread{0};
std::atomic<bool> went_on{false};

void two_soft_failures() {
  body_thread = current_thread_id();
  expect_eq(1, 2, "first", {"cases.cpp", 20, 5});
  expect(true, "holds", {"cases.cpp", 21, 5});
  expect_contains(std::string("abc"), "z", {}, {"cases.cpp", 22, 7});
  went_on = true;
}

void soft_failures_then_a_raised_one() {
  body_thread = current_thread_id();
  expect_lt(5, 4, {}, {"cases.cpp", 30, 5});
  expect_throws<std::runtime_error>([] {}, {}, {}, {"cases.cpp", 31, 5});
  check_eq(std::string("x"), "y", "raised", {"cases.cpp", 32, 9});
  went_on = true;
}

void soft_failure_then_a_std_exception() {
  expect(false, "soft", {"cases.cpp", 40, 3});
  throw std::runtime_error("plain error");
}

// Code around a check that catches what the check raises.
void check_caught_as_a_std_exception() {
  try {
    check_eq(1, 2, {}, {"cases.cpp", 50, 5});
  } catch (const std::exception&) {
  }
}

void check_caught_by_a_catch_all() {
  try {
    check(false, "swallowed", {"cases.cpp", 51, 5});
  } catch (...) {
  }
  went_on = true;
}

void check_inside_check_throws() {
  check_throws<std::exception>([] { check_eq(1, 2, {}, {"cases.cpp", 52, 7}); }, {}, {}, {"cases.cpp", 52, 3});
  went_on = true;
}

void caught_check_then_a_std_exception() {
  try {
    check_eq(1, 2, {}, {"cases.cpp", 53, 5});
  } catch (...) {
  }
  throw std::runtime_error("later");
}

// A check in a catch block runs while no exception unwinds: it ends the body.
void check_in_a_catch_block() {
  try {
    throw std::runtime_error("handled");
  } catch (const std::exception&) {
    check(false, "in the handler", {"cases.cpp", 54, 5});
    went_on = true;
  }
}

// Tear-down whose hard check fails; `went_on` tells that the check returned.
struct CheckedTearDown {
  ~CheckedTearDown() {
    check_eq(3, 4, "tear-down", {"cases.cpp", 60, 7});
    went_on = true;
  }
};

void tear_down_check_while_a_check_unwinds() {
  body_thread = current_thread_id();
  CheckedTearDown tear_down;
  check(false, "body", {"cases.cpp", 61, 3});
}

void tear_down_check_while_an_exception_unwinds() {
  body_thread = current_thread_id();
  CheckedTearDown tear_down;
  throw std::runtime_error("plain");
}

void soft_checks_that_hold() {
  expect_eq(2u, 2);
  expect_near(1.0, 1.0 + 1e-12, 1e-9);
}

// The set-up of every test, in its child: exact reports, and no body went on.
void fresh_test() {
  exact_reports();
  went_on = false;
}

std::string report(std::string_view name, std::string_view position, std::string_view message) {
  return "\nthread '" + std::string(name) + "' (" + std::to_string(body_thread.load()) + ") failed at " +
         std::string(position) + ":\n" + std::string(message) + "\n";
}

RUNNER_CASE(soft_checks_recorded_failures_let_the_case_go_on_and_fail_it_at_the_first) {
  check_in_child([] {
    fresh_test();
    CompletedTest completed = run_one(make_case("soft_only", two_soft_failures));
    RUNNER_EXPECT(went_on);
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Failed);
    RUNNER_EXPECT_EQ(completed.captured_output,
                     report("soft_only", "cases.cpp:20:5",
                            "assertion `left == right` failed: first\n  left: 1\n right: 2\n"
                            "at cases.cpp:22:7:\n"
                            "assertion `left contains right` failed\n  left: \"abc\"\n right: \"z\""));
  });
}

RUNNER_CASE(soft_checks_raised_failure_comes_last_in_the_same_form) {
  check_in_child([] {
    fresh_test();
    CompletedTest completed = run_one(make_case("soft_then_raised", soft_failures_then_a_raised_one));
    RUNNER_EXPECT(!(went_on));
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Failed);
    RUNNER_EXPECT_EQ(completed.captured_output,
                     report("soft_then_raised", "cases.cpp:30:5",
                            "assertion `left < right` failed\n  left: 5\n right: 4\n"
                            "at cases.cpp:31:5:\n"
                            "expected an exception of type std::runtime_error\n  but: nothing was thrown\n"
                            "at cases.cpp:32:9:\n"
                            "assertion `left == right` failed: raised\n  left: \"x\"\n right: \"y\""));
  });
}

RUNNER_CASE(soft_checks_raised_failure_without_its_own_position_is_at_the_declaration) {
  check_in_child([] {
    fresh_test();
    body_thread = 0;
    SelectedCase selected = make_case("soft_then_std", soft_failure_then_a_std_exception);
    selected.descriptor.expected_failure = ExpectedFailure::containing("X");
    CompletedTest completed = run_one(selected);
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::FailedWithMessage);
    RUNNER_EXPECT_EQ(completed.outcome.message,
                     "panic did not contain expected string\n      panic message: \"soft\\nat "
                     "runner/synthetic_cases.cpp:10:5:\\nplain error\"\n expected substring: \"X\"");
  });
}

RUNNER_CASE(soft_checks_expected_failure_matches_text_of_a_later_soft_failure) {
  check_in_child([] {
    fresh_test();
    SelectedCase selected = make_case("soft_expected", two_soft_failures);
    selected.descriptor.expected_failure = ExpectedFailure::containing("right: \"z\"");
    RUNNER_EXPECT_EQ(run_one(selected).outcome.kind, Kind::Passed);
  });
}

RUNNER_CASE(soft_checks_that_hold_leave_the_passing_case_alone) {
  check_in_child([] {
    fresh_test();
    CompletedTest completed = run_one(make_case("soft_holds", soft_checks_that_hold));
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Passed);
    RUNNER_EXPECT_EQ(completed.captured_output, "");
  });
}

struct CaughtRow {
  void (*body)();
  bool goes_on;
  const char* position;
  const char* message;
};

// The failure is the case's as soon as the check fails: catching what it
// raises only ends the body early, and a check that check_throws runs is not
// the exception it waits for.
RUNNER_TABLE_CASE(soft_checks_caught_check_fails_the_case_at_the_check, CaughtRow,
                  {{"caught_as_a_std_exception",
                    {check_caught_as_a_std_exception, false, "cases.cpp:50:5",
                     "assertion `left == right` failed\n  left: 1\n right: 2"}},
                   {"caught_by_a_catch_all", {check_caught_by_a_catch_all, true, "cases.cpp:51:5", "swallowed"}},
                   {"inside_check_throws",
                    {check_inside_check_throws, false, "cases.cpp:52:7",
                     "assertion `left == right` failed\n  left: 1\n right: 2"}},
                   {"caught_then_raised",
                    {caught_check_then_a_std_exception, false, "cases.cpp:53:5",
                     "assertion `left == right` failed\n  left: 1\n right: 2\n"
                     "at runner/synthetic_cases.cpp:10:5:\nlater"}}}) {
  check_in_child([&row] {
    fresh_test();
    body_thread = 0;
    CompletedTest completed = run_one(make_case(runner::current_row_name(), row.body));
    RUNNER_EXPECT_EQ(bool(went_on), row.goes_on);
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Failed);
    const std::string::size_type head = completed.captured_output.find(") failed at ");
    runner::check(head != std::string::npos, completed.captured_output);
    RUNNER_EXPECT_EQ(completed.captured_output.substr(head),
                     ") failed at " + std::string(row.position) + ":\n" + row.message + "\n");
  });
}

// Raising from a destructor while an exception unwinds would end the process:
// there a failed check is recorded, as a soft check's, and returns.
RUNNER_CASE(soft_checks_hard_check_in_tear_down_while_unwinding_is_recorded_and_returns) {
  check_in_child([] {
    fresh_test();
    CompletedTest after_check = run_one(make_case("after_check", tear_down_check_while_a_check_unwinds));
    RUNNER_EXPECT(went_on);
    RUNNER_EXPECT_EQ(after_check.outcome.kind, Kind::Failed);
    RUNNER_EXPECT_EQ(
        after_check.captured_output,
        report("after_check", "cases.cpp:61:3",
               "body\nat cases.cpp:60:7:\nassertion `left == right` failed: tear-down\n  left: 3\n right: 4"));
    went_on = false;
    CompletedTest after_exception = run_one(make_case("after_exception", tear_down_check_while_an_exception_unwinds));
    RUNNER_EXPECT(went_on);
    RUNNER_EXPECT_EQ(after_exception.captured_output,
                     report("after_exception", "cases.cpp:60:7",
                            "assertion `left == right` failed: tear-down\n  left: 3\n right: 4\n"
                            "at runner/synthetic_cases.cpp:10:5:\nplain"));
    // Only an exception unwinding since the case began counts: a check in a
    // catch block (the exception is caught, no longer unwinding), and a check
    // of a case run in place by tear-down that runs while an exception
    // unwinds, end the body.
    went_on = false;
    CompletedTest in_handler = run_one(make_case("in_handler", check_in_a_catch_block));
    RUNNER_EXPECT(!(went_on));
    RUNNER_EXPECT_EQ(in_handler.outcome.kind, Kind::Failed);
    struct RunsACaseInPlace {
      CompletedTest* completed;
      ~RunsACaseInPlace() {
        ThreadSpawner refuse = [](std::string, std::size_t, std::function<void()>) {
          return SpawnResult{nullptr, EAGAIN};
        };
        ResultQueue queue;
        (void)start_case_with(refuse, make_case("in_place", check_in_a_catch_block), RunOptions{}, queue);
        *completed = queue.pop();
      }
    };
    CompletedTest completed;
    try {
      RunsACaseInPlace runs{&completed};
      throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    RUNNER_EXPECT(!(went_on));
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Failed);
  });
}

// Writes `what` to standard error and ends the process with status 2, when
// `holds` is false: for a thread that runs no case, where a check cannot record.
void require_outside_a_case(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  _exit(2);
}

// Cases run in place on one thread (as when the system refuses threads) keep
// their records apart: nothing recorded by a failed case reaches the next
// one, nor the thread after the case. The thread is one of its own, which
// runs no case, in a child: once its cases have ended, a check there finds
// no record and ends the process with status 101, as a check on a thread
// that the hosting case started does.
RUNNER_CASE(soft_checks_nothing_recorded_outlives_its_case) {
  runner::check_exits(
      101,
      [] {
        exact_reports();
        std::thread([] {
          ThreadSpawner refuse = [](std::string, std::size_t, std::function<void()>) {
            return SpawnResult{nullptr, EAGAIN};
          };
          ResultQueue queue;
          RunOptions options;
          require_outside_a_case(
              start_case_with(refuse, make_case("soft_raised_in_place", soft_failures_then_a_raised_one), options,
                              queue) == nullptr,
              "the failing case did not run in place");
          require_outside_a_case(queue.pop().outcome.kind == Kind::Failed, "the failing case did not fail");
          require_outside_a_case(
              start_case_with(refuse, make_case("holds_in_place", soft_checks_that_hold), options, queue) == nullptr,
              "the passing case did not run in place");
          CompletedTest next = queue.pop();
          require_outside_a_case(next.outcome.kind == Kind::Passed, "the case after a failed one did not pass");
          require_outside_a_case(next.captured_output.empty(), "the case after a failed one printed a report");
          expect(false, "after the cases");
        }).join();
        _exit(0);
      },
      "a check failed outside its case's thread: after the cases");
}

}  // namespace
}  // namespace runner
