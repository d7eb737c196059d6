#include "runner/execution/execute.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "runner/bencher.hpp"
#include "runner/case_failure.hpp"
#include "runner/threads/case_thread.hpp"
#include "runner/execution/execute_test_support.hpp"
#include "runner/diagnostics/failure_report.hpp"
#include "runner/process/running_cases.hpp"
#include "runner/threads/stack_size.hpp"
#include "runner/threads/thread_name.hpp"

// Outside any anonymous namespace so that its symbol is exported and a
// backtrace can name it.
namespace runner::execute_test_frames {
[[gnu::noinline]] void raise_from_named_helper() {
  throw CaseFailure("raised deep down", {"runner/synthetic_cases.cpp", 3, 9});
}
}  // namespace runner::execute_test_frames

namespace runner {
namespace {

using namespace std::string_literals;
using testing_support::make_case;
using testing_support::run_one;
using Kind = TestOutcome::Kind;

// What the last case body saw of its own thread.
std::atomic<std::uint64_t> body_thread_id{0};
std::mutex seen_mutex;
std::string seen_full_name;
std::string seen_os_name;
std::atomic<int> body_runs{0};

void note_thread() { body_thread_id = current_thread_id(); }

void passes() { ++body_runs; }
void fails_with_case_failure() {
  note_thread();
  throw CaseFailure("exit code was 3, expected 0\nsecond line", {"tests/golden_kivo/checks.cpp", 12, 34});
}
void fails_with_kaboom() { throw CaseFailure("big kaboom here", {"t.cpp", 1, 1}); }
void fails_with_nul_in_message() {
  note_thread();
  throw CaseFailure("nul\0after kaboom"s, {"t.cpp", 2, 4});
}
void fails_with_std_exception() {
  note_thread();
  throw std::runtime_error("plain error");
}
void fails_with_int() {
  note_thread();
  throw 42;
}
void prints_then_fails() {
  note_thread();
  std::cout << "out \xFF line" << std::endl;
  std::cerr << "err line\n";
  std::clog << "log line\n" << std::flush;
  throw CaseFailure("boom", {"tests/golden_kivo/checks.cpp", 7, 3});
}
void records_names() {
  char os_name[32] = {};
  pthread_getname_np(pthread_self(), os_name, sizeof os_name);
  std::lock_guard lock(seen_mutex);
  seen_full_name = current_thread_name();
  seen_os_name = os_name;
}
void prints_first() {
  for (int i = 0; i < 200; ++i) std::cout << "first " << i << '\n';
}
void prints_second() {
  for (int i = 0; i < 200; ++i) std::cout << "second " << i << '\n';
}
void raises_deep_down() { execute_test_frames::raise_from_named_helper(); }
void bench_body(Bencher& bencher) {
  ++body_runs;
  bencher.iter([] { return 1 + 1; });
}

// Every test here starts with backtraces off and the process's one
// backtrace note already spent, so that reports are exact and do not depend
// on which test ran first. The note itself is tested in its own processes.
class ExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("BACKTRACE");
    (void)claim_first_report();
    body_runs = 0;
  }
};

struct OutcomeRow {
  const char* label;
  void (*body)();
  ExpectedFailure expected;
  bool ignore;
  bool cases_enabled;
  Kind kind;
  std::string message;
};

class CaseOutcomeTest : public ExecuteTest, public ::testing::WithParamInterface<OutcomeRow> {};

TEST_P(CaseOutcomeTest, RunsTheCaseAndDeliversItsOutcome) {
  const OutcomeRow& row = GetParam();
  SelectedCase selected = make_case("golden_outcome_row", row.body, 7);
  selected.descriptor.expected_failure = row.expected;
  selected.descriptor.ignore = row.ignore;
  RunOptions options;
  options.cases_enabled = row.cases_enabled;
  options.bench_mode = !row.cases_enabled;

  ResultQueue queue;
  std::unique_ptr<CaseThread> handle = start_case(selected, options, queue);
  bool runs = row.kind != Kind::Ignored;
  EXPECT_EQ(handle != nullptr, runs);
  CompletedTest completed = join_case(std::move(handle), queue.pop());

  EXPECT_EQ(completed.id, 7u);
  EXPECT_EQ(completed.descriptor.name, "golden_outcome_row");
  EXPECT_EQ(completed.outcome.kind, row.kind);
  EXPECT_EQ(completed.outcome.message, row.message);
  EXPECT_FALSE(completed.exec_time);
  if (!runs) {
    EXPECT_EQ(completed.captured_output, "");
    EXPECT_EQ(body_runs, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CaseOutcomeTest,
    ::testing::Values(
        OutcomeRow{"passes", passes, ExpectedFailure::none(), false, true, Kind::Passed, ""},
        OutcomeRow{"case_failure", fails_with_case_failure, ExpectedFailure::none(), false, true, Kind::Failed, ""},
        OutcomeRow{"std_exception", fails_with_std_exception, ExpectedFailure::none(), false, true, Kind::Failed, ""},
        OutcomeRow{"non_text_payload", fails_with_int, ExpectedFailure::none(), false, true, Kind::Failed, ""},
        OutcomeRow{"expected_any_non_text", fails_with_int, ExpectedFailure::any(), false, true, Kind::Passed, ""},
        OutcomeRow{"expected_text_found", fails_with_kaboom, ExpectedFailure::containing("kaboom"), false, true,
                   Kind::Passed, ""},
        OutcomeRow{"expected_text_after_a_nul", fails_with_nul_in_message, ExpectedFailure::containing("kaboom"),
                   false, true, Kind::Passed, ""},
        OutcomeRow{"expected_text_missing", fails_with_std_exception, ExpectedFailure::containing("kaboom"), false,
                   true, Kind::FailedWithMessage,
                   "panic did not contain expected string\n      panic message: \"plain error\"\n expected "
                   "substring: \"kaboom\""},
        OutcomeRow{"expected_text_non_text", fails_with_int, ExpectedFailure::containing("kaboom"), false, true,
                   Kind::FailedWithMessage,
                   "expected panic with string value,\n found non-string value: `int`\n     expected substring: "
                   "\"kaboom\""},
        OutcomeRow{"expected_failure_missing", passes, ExpectedFailure::any(), false, true, Kind::FailedWithMessage,
                   "test did not panic as expected at runner/synthetic_cases.cpp:10:5"},
        OutcomeRow{"ignored", passes, ExpectedFailure::none(), true, true, Kind::Ignored, ""},
        OutcomeRow{"cases_disabled", passes, ExpectedFailure::none(), false, false, Kind::Ignored, ""}),
    [](const auto& info) { return std::string(info.param.label); });

struct ReportRow {
  const char* label;
  const char* name;
  void (*body)();
  std::string_view source_path;
  std::string printed;      // what the body printed before failing
  std::string position;     // " at file:line:column", or nothing
  std::string message;
};

class FailureReportTest : public ExecuteTest, public ::testing::WithParamInterface<ReportRow> {};

TEST_P(FailureReportTest, CapturedOutputHoldsWhatThePrintedAndTheReport) {
  const ReportRow& row = GetParam();
  SelectedCase selected = make_case(row.name, row.body);
  selected.descriptor.source_path = row.source_path;
  CompletedTest completed = run_one(selected);
  EXPECT_EQ(completed.outcome.kind, Kind::Failed);
  std::string expected = row.printed + "\nthread '" + row.name + "' (" + std::to_string(body_thread_id.load()) +
                         ") failed" + row.position + ":\n" + row.message + "\n";
  EXPECT_EQ(completed.captured_output, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailureReportTest,
    ::testing::Values(
        ReportRow{"case_failure_at_its_check", "golden_check_fails", fails_with_case_failure, "runner/cases.cpp", "",
                  " at tests/golden_kivo/checks.cpp:12:34", "exit code was 3, expected 0\nsecond line"},
        ReportRow{"message_with_a_nul_whole", "golden_nul_message", fails_with_nul_in_message, "runner/cases.cpp", "",
                  " at t.cpp:2:4", "nul\0after kaboom"s},
        ReportRow{"output_of_all_three_streams_first", "golden_prints_then_fails", prints_then_fails,
                  "runner/cases.cpp", "out \xFF line\nerr line\nlog line\n", " at tests/golden_kivo/checks.cpp:7:3",
                  "boom"},
        ReportRow{"std_exception_at_declaration", "golden_std_exception", fails_with_std_exception,
                  "runner/cases.cpp", "", " at runner/cases.cpp:10:5", "plain error"},
        ReportRow{"std_exception_without_position", "golden_std_exception", fails_with_std_exception, "", "", "",
                  "plain error"},
        ReportRow{"non_text_payload", "golden_non_text_payload_with_a_long_name", fails_with_int, "runner/cases.cpp",
                  "", " at runner/cases.cpp:10:5", "non-text failure payload of type `int`"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExecuteTest, CaseThreadCarriesTheFullNameAndTheSystemAPrefix) {
  CompletedTest completed = run_one(make_case("golden_thread_name_seen_inside", records_names));
  EXPECT_EQ(completed.outcome.kind, Kind::Passed);
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen_full_name, "golden_thread_name_seen_inside");
  EXPECT_EQ(seen_os_name, "golden_thread_n");
}

TEST_F(ExecuteTest, ConcurrentCasesCaptureOnlyTheirOwnOutput) {
  ResultQueue queue;
  auto first = start_case(make_case("golden_first", prints_first, 0), RunOptions{}, queue);
  auto second = start_case(make_case("golden_second", prints_second, 1), RunOptions{}, queue);
  std::string outputs[2];
  for (int i = 0; i < 2; ++i) {
    CompletedTest completed = queue.pop();
    completed = join_case(std::move(completed.id == 0 ? first : second), std::move(completed));
    outputs[completed.id] = completed.captured_output;
  }
  std::string expected_first, expected_second;
  for (int i = 0; i < 200; ++i) {
    expected_first += "first " + std::to_string(i) + "\n";
    expected_second += "second " + std::to_string(i) + "\n";
  }
  EXPECT_EQ(outputs[0], expected_first);
  EXPECT_EQ(outputs[1], expected_second);
}

TEST_F(ExecuteTest, WithCaptureOffOutputAndReportGoToTheConsole) {
  RunOptions options;
  options.no_capture = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CompletedTest completed = run_one(make_case("golden_uncaptured", prints_then_fails), options);
  std::string console_out = testing::internal::GetCapturedStdout();
  std::string console_err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(completed.outcome.kind, Kind::Failed);
  EXPECT_EQ(completed.captured_output, "");
  EXPECT_EQ(console_out, "out \xFF line\n");
  EXPECT_EQ(console_err, "err line\nlog line\n\nthread 'golden_uncaptured' (" +
                             std::to_string(body_thread_id.load()) +
                             ") failed at tests/golden_kivo/checks.cpp:7:3:\nboom\n");
}

TEST_F(ExecuteTest, ExecutionTimeIsMeasuredOnlyWithTimeLimits) {
  RunOptions options;
  EXPECT_FALSE(run_one(make_case("golden_untimed", passes), options).exec_time);
  options.time_limits = TimeLimits{};
  EXPECT_TRUE(run_one(make_case("golden_timed", passes), options).exec_time);
  EXPECT_TRUE(run_one(make_case("golden_timed_failing", fails_with_int), options).exec_time);
}

TEST_F(ExecuteTest, BacktraceShowsWhereTheFailureWasRaised) {
  setenv("BACKTRACE", "1", 1);
  CompletedTest raised = run_one(make_case("golden_backtrace", raises_deep_down));
  CompletedTest fallback = run_one(make_case("golden_backtrace_fallback", fails_with_std_exception));
  unsetenv("BACKTRACE");
  EXPECT_NE(raised.captured_output.find("failed at runner/synthetic_cases.cpp:3:9:\nraised deep down\nstack backtrace:\n"),
            std::string::npos)
      << raised.captured_output;
  EXPECT_NE(raised.captured_output.find("raise_from_named_helper"), std::string::npos) << raised.captured_output;
  EXPECT_EQ(raised.captured_output.find("note: run with"), std::string::npos);
  EXPECT_NE(fallback.captured_output.find("plain error\nstack backtrace:\n"), std::string::npos)
      << fallback.captured_output;
}

TEST_F(ExecuteTest, BenchmarkEntryRunsOnceOutsideBenchModeAndIsMeasuredInIt) {
  SelectedCase selected = make_case("golden_bench", nullptr);
  selected.descriptor.entry = CaseEntry::benchmark(bench_body);
  RunOptions options;
  CompletedTest once = run_one(selected, options);
  EXPECT_EQ(once.outcome.kind, Kind::Passed);
  EXPECT_EQ(body_runs, 1);

  options.bench_mode = true;
  options.cases_enabled = false;
  CompletedTest measured = run_one(selected, options);
  EXPECT_EQ(measured.outcome.kind, Kind::Measured);
  EXPECT_GT(measured.outcome.samples.median, Duration(0));
}

// A stand-in for the system that refuses every thread with `error`.
ThreadSpawner refusing(int error) {
  return [error](std::string, std::size_t, std::function<void()>) { return SpawnResult{nullptr, error}; };
}

TEST_F(ExecuteTest, ThreadLimitRunsTheCaseInPlace) {
  ResultQueue queue;
  std::unique_ptr<CaseThread> handle =
      start_case_with(refusing(EAGAIN), make_case("golden_in_place", fails_with_std_exception, 3), RunOptions{}, queue);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(body_thread_id.load(), current_thread_id());
  CompletedTest completed = join_case(nullptr, queue.pop());
  EXPECT_EQ(completed.id, 3u);
  EXPECT_EQ(completed.outcome.kind, Kind::Failed);
  EXPECT_EQ(completed.captured_output, "\nthread 'main' (" + std::to_string(current_thread_id()) +
                                           ") failed at runner/synthetic_cases.cpp:10:5:\nplain error\n");
}

TEST_F(ExecuteTest, OtherThreadRefusalEndsTheRunAsAValue) {
  ResultQueue queue;
  int runs_before = body_runs.load();
  try {
    start_case_with(refusing(EINVAL), make_case("golden_refused", passes, 4), RunOptions{}, queue);
    FAIL() << "a refused thread must not pass silently";
  } catch (const ThreadRefused& refused) {
    EXPECT_EQ(refused.fatal.message,
              "failed to spawn thread to run test: os error 22 (InvalidInput): Invalid argument");
  }
  // The case never ran: it is not left among the running ones, whose names a
  // process-ending report would give.
  EXPECT_EQ(running_cases().names(), "");
  EXPECT_EQ(body_runs.load(), runs_before);
}

struct LateRaiseRow {
  const char* label;
  TestOutcome delivered;
  bool raises_afterwards;
  Kind kind;
  std::string message;
};

class LateRaiseTest : public ExecuteTest, public ::testing::WithParamInterface<LateRaiseRow> {};

TEST_P(LateRaiseTest, JoinJudgesAThreadThatRaisedAfterDelivering) {
  const LateRaiseRow& row = GetParam();
  ResultQueue queue;
  CompletedTest delivered{5, make_case("golden_late", passes).descriptor, row.delivered, std::nullopt, {}};
  testing::internal::CaptureStderr();
  SpawnResult spawned = spawn_case_thread("golden_late_raiser", case_stack_size(), [&queue, &row, delivered] {
    queue.push(delivered);
    if (row.raises_afterwards) throw std::runtime_error("raised after the result");
  });
  ASSERT_NE(spawned.thread, nullptr);
  CompletedTest completed = join_case(std::move(spawned.thread), queue.pop());
  std::string console_err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(completed.outcome.kind, row.kind);
  EXPECT_EQ(completed.outcome.message, row.message);
  if (row.raises_afterwards) {
    EXPECT_NE(console_err.find("\nthread 'golden_late_raiser' ("), std::string::npos) << console_err;
    EXPECT_NE(console_err.find(") failed:\nraised after the result\n"), std::string::npos) << console_err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LateRaiseTest,
    ::testing::Values(LateRaiseRow{"passed_becomes_failed", TestOutcome::passed(), true, Kind::FailedWithMessage,
                                   "panicked after reporting success"},
                      LateRaiseRow{"failed_stays_failed", TestOutcome::failed(), true, Kind::Failed, ""},
                      LateRaiseRow{"clean_end_stays_passed", TestOutcome::passed(), false, Kind::Passed, ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace runner
