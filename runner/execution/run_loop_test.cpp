#include "runner/execution/run_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/support/os_error.hpp"

namespace runner {
namespace {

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

CaseDescriptor row(std::string_view name, void (*body)(), ExpectedFailure expected = {}) {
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
    static const char* const kinds[] = {"Passed", "Failed", "FailedWithMessage", "Ignored", "Measured",
                                        "TimeLimitExceeded"};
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

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timeout_seen.reset();
    release_slow.reset();
    slow_finished.reset();
  }

  RunResult run_to_result(std::vector<CaseDescriptor> rows, std::size_t workers,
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
    EXPECT_TRUE(std::holds_alternative<bool>(last_result.end)) << "the run did not end with a success flag";
    return std::holds_alternative<bool>(last_result.end) && std::get<bool>(last_result.end);
  }

  RunResult last_result;

  RunOptions options;
  RecordingFormatter formatter;

 private:
  std::vector<CaseDescriptor> rows_;
  std::vector<const CaseDescriptor*> pointers_;
};

TEST_F(RunLoopTest, SerialRunReportsInSelectionOrderAndCounts) {
  CaseDescriptor ignored = row("c_ignored", passes);
  ignored.ignore = true;
  bool ok = run({row("a_pass", passes), row("b_fail", fails), ignored, row("d_pass", passes)}, 1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(formatter.events,
            (std::vector<std::string>{"run_start 4", "start a_pass", "result a_pass Passed", "start b_fail",
                                      "result b_fail Failed", "start c_ignored", "result c_ignored Ignored",
                                      "start d_pass", "result d_pass Passed", "finish 2/1/1/0"}));
  // The summary handed with each result does not yet count that result.
  EXPECT_EQ(formatter.counts_seen, (std::vector<std::size_t>{0, 1, 2, 3}));
  ASSERT_TRUE(formatter.last_summary.exec_time.has_value());
  EXPECT_EQ(formatter.last_summary.current_test_count(), formatter.last_summary.total);
}

TEST_F(RunLoopTest, FilteredCasesAreCountedAndNothingSelectedPasses) {
  options.filters = {"zzz"};
  EXPECT_TRUE(run({row("a_pass", passes), row("b_fail", fails)}, 2));
  EXPECT_EQ(formatter.events, (std::vector<std::string>{"run_start 0", "finish 0/0/0/2"}));
}

// The formatters get the captured output as the case left it and the
// message beside it; the console reports glue the two together themselves.
TEST_F(RunLoopTest, FailedWithMessageReachesTheFormatterWithoutTheNote) {
  CaseDescriptor no_failure = row("should_fail", passes, ExpectedFailure::any());
  EXPECT_FALSE(run({no_failure}, 1));
  ASSERT_EQ(formatter.outputs.size(), 1u);
  EXPECT_EQ(formatter.outputs[0], "");
  EXPECT_EQ(formatter.messages[0], "test did not panic as expected at sample:1:4");
  EXPECT_EQ(formatter.last_summary.failed, 1u);
}

TEST_F(RunLoopTest, SerialFailFastStopsAfterFirstFailure) {
  options.fail_fast = true;
  EXPECT_FALSE(run({row("a_pass", passes), row("b_fail", fails), row("c_pass", passes)}, 1));
  EXPECT_EQ(formatter.events,
            (std::vector<std::string>{"run_start 3", "start a_pass", "result a_pass Passed", "start b_fail",
                                      "result b_fail Failed", "finish 1/1/0/0"}));
  EXPECT_LT(formatter.last_summary.current_test_count(), formatter.last_summary.total);
}

TEST_F(RunLoopTest, ParallelFailFastAbandonsRunningCases) {
  options.fail_fast = true;
  bool ok = run({row("a_slow", waits_for_release), row("b_fail", fails), row("c_pass", passes)}, 2);
  // The abandoned case is still running; let it end before the next test.
  release_slow.open();
  slow_finished.wait();
  EXPECT_FALSE(ok);
  EXPECT_EQ(formatter.events,
            (std::vector<std::string>{"run_start 3", "start a_slow", "start b_fail", "result b_fail Failed",
                                      "finish 0/1/0/0"}));
  EXPECT_TRUE(last_result.abandoned_cases);
}

TEST_F(RunLoopTest, LongRunningCaseIsWarnedExactlyOnce) {
  // The slow case ends only after the runner has warned about it, so the
  // warning must come from the deadline, not from the result.
  bool ok = run({row("a_slow", waits_for_warning), row("b_pass", passes)}, 2, std::chrono::milliseconds(5));
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::count(formatter.events.begin(), formatter.events.end(), "timeout a_slow"), 1);
  auto warned = std::find(formatter.events.begin(), formatter.events.end(), "timeout a_slow");
  auto result = std::find(formatter.events.begin(), formatter.events.end(), "result a_slow Passed");
  EXPECT_LT(warned, result);
}

// Each case runs on a fresh thread: what one case leaves in thread-local
// state is never seen by the next, whichever thread started or ran it.
thread_local int cases_on_this_thread = 0;
void counts_cases_on_its_thread() {
  if (++cases_on_this_thread != 1) {
    throw CaseFailure("thread-local state carried over: " + std::to_string(cases_on_this_thread), {"sample", 2, 1});
  }
}

class FreshThreadTest : public RunLoopTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FreshThreadTest, ThreadLocalStateDoesNotCarryOverBetweenCases) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("case_" + std::to_string(100 + i));
  std::vector<CaseDescriptor> rows;
  for (const std::string& name : names) rows.push_back(row(name, counts_cases_on_its_thread));
  EXPECT_TRUE(run(rows, GetParam()));
  EXPECT_EQ(formatter.last_summary.passed, 40u);
  EXPECT_EQ(formatter.last_summary.failed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Workers, FreshThreadTest, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

TEST_F(RunLoopTest, SerialRunNeverWarns) {
  timeout_seen.open();  // let the case end at once; a serial run must not warn anyway
  EXPECT_TRUE(run({row("a_slow", waits_for_warning)}, 1, std::chrono::nanoseconds(1)));
  EXPECT_EQ(std::count(formatter.events.begin(), formatter.events.end(), "timeout a_slow"), 0);
}

TEST_F(RunLoopTest, CapturedOutputReachesTheFormatter) {
  EXPECT_FALSE(run({row("a_prints", prints_and_fails)}, 2));
  ASSERT_EQ(formatter.outputs.size(), 1u);
  EXPECT_EQ(formatter.outputs[0].rfind("some output\n\nthread 'a_prints' (", 0), 0u) << formatter.outputs[0];
  EXPECT_NE(formatter.outputs[0].find(") failed at sample:9:1:\nboom\n"), std::string::npos) << formatter.outputs[0];
}

TEST_F(RunLoopTest, WriteFailureEndsTheRun) {
  formatter.fail_on_result = 1;
  RunResult result = run_to_result({row("a", passes), row("b", passes), row("c", passes)}, 1);
  EXPECT_TRUE(std::holds_alternative<IoError>(result.end));
  EXPECT_FALSE(result.abandoned_cases);
  EXPECT_EQ(formatter.events,
            (std::vector<std::string>{"run_start 3", "start a", "result a Passed", "start b"}));
}

TEST_F(RunLoopTest, WriteFailureWithCasesRunningAbandonsThem) {
  formatter.fail_on_result = 0;
  RunResult result = run_to_result({row("a_slow", waits_for_release), row("b_pass", passes)}, 2);
  // The abandoned case is still running; let it end before the next test.
  release_slow.open();
  slow_finished.wait();
  ASSERT_TRUE(std::holds_alternative<IoError>(result.end));
  EXPECT_EQ(std::get<IoError>(result.end).code(), std::make_error_code(std::errc::broken_pipe));
  EXPECT_TRUE(result.abandoned_cases);
  EXPECT_EQ(formatter.events, (std::vector<std::string>{"run_start 2", "start a_slow", "start b_pass"}));
}

}  // namespace
}  // namespace runner
