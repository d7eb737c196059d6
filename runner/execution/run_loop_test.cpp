// The run loop, serial and parallel, through a recording formatter. Runs in
// which a case fails go in a child process: a failing case spends the
// process's backtrace note, which the hosting run keeps for its own reports.
#include "runner/execution/run_loop.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/execution/execute_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/support/os_error.hpp"

namespace runner {
namespace {

using testing_support::check_in_child;
using testing_support::exact_reports;

// A one-shot signal between a case thread and the test.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  void reset() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

Gate timeout_seen;   // opened by the formatter when it gets a long-running warning
Gate release_slow;   // opened by the test to let the slow case end
Gate slow_finished;  // opened by the slow case as it ends

void passes() {}
void fails() { throw CaseFailure("check failed", {"sample", 3, 5}); }
void prints_and_fails() {
  std::cout << "some output\n";
  throw CaseFailure("boom", {"sample", 9, 1});
}
void waits_for_warning() { timeout_seen.wait(); }
void waits_for_release() {
  release_slow.wait();
  slow_finished.open();
}

CaseDescriptor make_row(std::string_view name, void (*body)(), ExpectedFailure expected = {}) {
  CaseDescriptor d;
  d.name = name;
  d.source_path = "sample";
  d.start_line = 1;
  d.start_col = 4;
  d.end_line = 1;
  d.end_col = 4 + name.size();
  d.case_kind = CaseKind::Integration;
  d.expected_failure = expected;
  d.entry = CaseEntry::plain_case(body);
  return d;
}

// Records every formatter call as one line of text.
class RecordingFormatter : public ReportFormatter {
 public:
  std::vector<std::string> events;
  std::vector<std::string> outputs;
  std::vector<std::string> messages;
  std::vector<std::size_t> counts_seen;
  std::size_t fail_on_result = SIZE_MAX;

  void on_run_start(std::size_t count, std::optional<std::uint64_t> seed) override {
    events.push_back("run_start " + std::to_string(count) + (seed ? " seed" : ""));
  }
  void on_case_start(const CaseDescriptor& d) override { events.push_back("start " + std::string(d.name)); }
  void on_case_timeout(const CaseDescriptor& d) override {
    events.push_back("timeout " + std::string(d.name));
    timeout_seen.open();
  }
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override {
    if (outputs.size() == fail_on_result) throw IoError(std::make_error_code(std::errc::broken_pipe));
    static const char* const kinds[] = {"Passed",  "Failed",   "FailedWithMessage",
                                        "Ignored", "Measured", "TimeLimitExceeded"};
    events.push_back("result " + std::string(result.descriptor.name) + " " +
                     kinds[static_cast<int>(result.outcome.kind)]);
    outputs.emplace_back(result.captured_output);
    messages.push_back(result.outcome.message);
    counts_seen.push_back(summary.current_test_count());
  }
  bool on_run_finish(const RunSummary& summary) override {
    events.push_back("finish " + std::to_string(summary.passed) + "/" + std::to_string(summary.failed) + "/" +
                     std::to_string(summary.ignored) + "/" + std::to_string(summary.filtered_out));
    last_summary = summary;
    return summary.succeeded();
  }
  RunSummary last_summary;
};

// A run of rows made for one test, reported to a recording formatter; the
// gates the slow cases wait on start closed.
class RunLoop {
 protected:
  RunLoop() {
    timeout_seen.reset();
    release_slow.reset();
    slow_finished.reset();
  }

  RunConclusion run_to_result(std::vector<CaseDescriptor> rows, std::size_t workers,
                              std::chrono::steady_clock::duration warning_after = std::chrono::hours(1)) {
    rows_ = std::move(rows);
    pointers_.clear();
    for (const CaseDescriptor& d : rows_) pointers_.push_back(&d);
    return run_cases(RunPlan{options, workers}, CaseTable(pointers_), formatter, warning_after);
  }

  // The success flag of a run that no output error ended.
  bool run(std::vector<CaseDescriptor> rows, std::size_t workers,
           std::chrono::steady_clock::duration warning_after = std::chrono::hours(1)) {
    last_result = run_to_result(std::move(rows), workers, warning_after);
    runner::expect(last_result.end.ok(), "the run did not end with a success flag");
    return last_result.end.value_or(false);
  }

  RunConclusion last_result;

  RunOptions options;
  RecordingFormatter formatter;

 private:
  std::vector<CaseDescriptor> rows_;
  std::vector<const CaseDescriptor*> pointers_;
};

RUNNER_FIXTURE_CASE(RunLoop, run_loop_serial_run_reports_in_selection_order_and_counts) {
  check_in_child([this] {
    exact_reports();
    CaseDescriptor ignored = make_row("c_ignored", passes);
    ignored.ignore = true;
    bool ok = run({make_row("a_pass", passes), make_row("b_fail", fails), ignored, make_row("d_pass", passes)}, 1);
    RUNNER_EXPECT(!(ok));
    RUNNER_EXPECT_EQ(formatter.events,
                     (std::vector<std::string>{"run_start 4", "start a_pass", "result a_pass Passed", "start b_fail",
                                               "result b_fail Failed", "start c_ignored", "result c_ignored Ignored",
                                               "start d_pass", "result d_pass Passed", "finish 2/1/1/0"}));
    // The summary handed with each result does not yet count that result.
    RUNNER_EXPECT_EQ(formatter.counts_seen, (std::vector<std::size_t>{0, 1, 2, 3}));
    RUNNER_CHECK(formatter.last_summary.exec_time.has_value());
    RUNNER_EXPECT_EQ(formatter.last_summary.current_test_count(), formatter.last_summary.total);
  });
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_filtered_cases_are_counted_and_nothing_selected_passes) {
  options.filters = {"zzz"};
  RUNNER_EXPECT(run({make_row("a_pass", passes), make_row("b_fail", fails)}, 2));
  RUNNER_EXPECT_EQ(formatter.events, (std::vector<std::string>{"run_start 0", "finish 0/0/0/2"}));
}

// The formatters get the captured output as the case left it and the
// message beside it; the console reports glue the two together themselves.
RUNNER_FIXTURE_CASE(RunLoop, run_loop_failed_with_message_reaches_the_formatter_without_the_note) {
  CaseDescriptor no_failure = make_row("should_fail", passes, ExpectedFailure::any());
  RUNNER_EXPECT(!(run({no_failure}, 1)));
  RUNNER_CHECK_EQ(formatter.outputs.size(), 1u);
  RUNNER_EXPECT_EQ(formatter.outputs[0], "");
  RUNNER_EXPECT_EQ(formatter.messages[0], "test did not panic as expected at sample:1:4");
  RUNNER_EXPECT_EQ(formatter.last_summary.failed, 1u);
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_serial_fail_fast_stops_after_first_failure) {
  check_in_child([this] {
    exact_reports();
    options.fail_fast = true;
    RUNNER_EXPECT(!(run({make_row("a_pass", passes), make_row("b_fail", fails), make_row("c_pass", passes)}, 1)));
    RUNNER_EXPECT_EQ(formatter.events,
                     (std::vector<std::string>{"run_start 3", "start a_pass", "result a_pass Passed", "start b_fail",
                                               "result b_fail Failed", "finish 1/1/0/0"}));
    RUNNER_EXPECT_LT(formatter.last_summary.current_test_count(), formatter.last_summary.total);
  });
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_parallel_fail_fast_abandons_running_cases) {
  check_in_child([this] {
    exact_reports();
    options.fail_fast = true;
    bool ok = run({make_row("a_slow", waits_for_release), make_row("b_fail", fails), make_row("c_pass", passes)}, 2);
    // The abandoned case is still running; let it end before the test does.
    release_slow.open();
    slow_finished.wait();
    RUNNER_EXPECT(!(ok));
    RUNNER_EXPECT_EQ(formatter.events, (std::vector<std::string>{"run_start 3", "start a_slow", "start b_fail",
                                                                 "result b_fail Failed", "finish 0/1/0/0"}));
    RUNNER_EXPECT(last_result.abandoned_cases);
  });
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_long_running_case_is_warned_exactly_once) {
  // The slow case ends only after the runner has warned about it, so the
  // warning must come from the deadline, not from the result.
  bool ok = run({make_row("a_slow", waits_for_warning), make_row("b_pass", passes)}, 2, std::chrono::milliseconds(5));
  RUNNER_EXPECT(ok);
  RUNNER_EXPECT_EQ(std::count(formatter.events.begin(), formatter.events.end(), "timeout a_slow"), 1);
  auto warned = std::find(formatter.events.begin(), formatter.events.end(), "timeout a_slow");
  auto result = std::find(formatter.events.begin(), formatter.events.end(), "result a_slow Passed");
  RUNNER_EXPECT(warned < result);
}

// Each case runs on a fresh thread: what one case leaves in thread-local
// state is never seen by the next, whichever thread started or ran it.
thread_local int cases_on_this_thread = 0;
void counts_cases_on_its_thread() {
  if (++cases_on_this_thread != 1) {
    throw CaseFailure("thread-local state carried over: " + std::to_string(cases_on_this_thread), {"sample", 2, 1});
  }
}

RUNNER_FIXTURE_TABLE_CASE(RunLoop, run_loop_thread_local_state_does_not_carry_over_between_cases, std::size_t,
                          {{"1_threads", 1}, {"2_threads", 2}, {"4_threads", 4}}) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("case_" + std::to_string(100 + i));
  std::vector<CaseDescriptor> rows;
  for (const std::string& name : names) rows.push_back(make_row(name, counts_cases_on_its_thread));
  RUNNER_EXPECT(run(rows, row));
  RUNNER_EXPECT_EQ(formatter.last_summary.passed, 40u);
  RUNNER_EXPECT_EQ(formatter.last_summary.failed, 0u);
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_serial_run_never_warns) {
  timeout_seen.open();  // let the case end at once; a serial run must not warn anyway
  RUNNER_EXPECT(run({make_row("a_slow", waits_for_warning)}, 1, std::chrono::nanoseconds(1)));
  RUNNER_EXPECT_EQ(std::count(formatter.events.begin(), formatter.events.end(), "timeout a_slow"), 0);
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_captured_output_reaches_the_formatter) {
  check_in_child([this] {
    exact_reports();
    RUNNER_EXPECT(!(run({make_row("a_prints", prints_and_fails)}, 2)));
    RUNNER_CHECK_EQ(formatter.outputs.size(), 1u);
    runner::expect(formatter.outputs[0].starts_with("some output\n\nthread 'a_prints' ("), formatter.outputs[0]);
    RUNNER_EXPECT_CONTAINS(formatter.outputs[0], ") failed at sample:9:1:\nboom\n");
  });
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_write_failure_ends_the_run) {
  formatter.fail_on_result = 1;
  RunConclusion result = run_to_result({make_row("a", passes), make_row("b", passes), make_row("c", passes)}, 1);
  RUNNER_EXPECT(!result.end.ok() && std::holds_alternative<IoError>(result.end.error()));
  RUNNER_EXPECT(!(result.abandoned_cases));
  RUNNER_EXPECT_EQ(formatter.events,
                   (std::vector<std::string>{"run_start 3", "start a", "result a Passed", "start b"}));
}

RUNNER_FIXTURE_CASE(RunLoop, run_loop_write_failure_with_cases_running_abandons_them) {
  formatter.fail_on_result = 0;
  RunConclusion result = run_to_result({make_row("a_slow", waits_for_release), make_row("b_pass", passes)}, 2);
  // The abandoned case is still running; let it end before the next test.
  release_slow.open();
  slow_finished.wait();
  RUNNER_CHECK(!result.end.ok() && std::holds_alternative<IoError>(result.end.error()));
  RUNNER_EXPECT_EQ(std::get<IoError>(result.end.error()).code(), std::make_error_code(std::errc::broken_pipe));
  RUNNER_EXPECT(result.abandoned_cases);
  RUNNER_EXPECT_EQ(formatter.events, (std::vector<std::string>{"run_start 2", "start a_slow", "start b_pass"}));
}

}  // namespace
}  // namespace runner
