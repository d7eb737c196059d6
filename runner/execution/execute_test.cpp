// Executing one case: its outcome, its failure report and captured output,
// its thread, and what happens when the system refuses a thread. Each test
// runs in a child process: failing cases spend the process's backtrace note,
// and some tests set BACKTRACE or read the standard descriptors, all of which
// the hosting run keeps for its own reports.
#include "runner/execution/execute.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "runner/bencher.hpp"
#include "runner/case_failure.hpp"
#include "runner/threads/case_thread.hpp"
#include "runner/execution/execute_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"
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
using testing_support::check_in_child;
using testing_support::exact_reports;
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

// Runs a test's body in a child that starts with backtraces off and the
// process's one backtrace note already spent, so that reports are exact and
// do not depend on which test ran first. The note itself is tested in its
// own processes.
template <class F>
void in_child(F&& body, CallSite where = CallSite::here()) {
  check_in_child(
      [&body] {
        exact_reports();
        body_runs = 0;
        body();
      },
      where);
}

// What the process writes through its standard output and error descriptors
// while `work` runs. Only in a child: the hosting run writes its reports there.
struct Written {
  std::string out;
  std::string err;
};

std::string read_all(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, count);
  std::fclose(file);
  return text;
}

template <class F>
Written written_by(F&& work) {
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(STDOUT_FILENO);
  const int saved_err = dup(STDERR_FILENO);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  RUNNER_CHECK(saved_out >= 0 && saved_err >= 0 && out != nullptr && err != nullptr);
  dup2(fileno(out), STDOUT_FILENO);
  dup2(fileno(err), STDERR_FILENO);
  work();
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  return {read_all(out), read_all(err)};
}

struct OutcomeRow {
  void (*body)();
  ExpectedFailure expected;
  bool ignore;
  bool cases_enabled;
  Kind kind;
  std::string message;
};

RUNNER_TABLE_CASE(
    execute_runs_the_case_and_delivers_its_outcome, OutcomeRow,
    {{"passes", {passes, ExpectedFailure::none(), false, true, Kind::Passed, ""}},
     {"case_failure", {fails_with_case_failure, ExpectedFailure::none(), false, true, Kind::Failed, ""}},
     {"std_exception", {fails_with_std_exception, ExpectedFailure::none(), false, true, Kind::Failed, ""}},
     {"non_text_payload", {fails_with_int, ExpectedFailure::none(), false, true, Kind::Failed, ""}},
     {"expected_any_non_text", {fails_with_int, ExpectedFailure::any(), false, true, Kind::Passed, ""}},
     {"expected_text_found", {fails_with_kaboom, ExpectedFailure::containing("kaboom"), false, true, Kind::Passed, ""}},
     {"expected_text_after_a_nul",
      {fails_with_nul_in_message, ExpectedFailure::containing("kaboom"), false, true, Kind::Passed, ""}},
     {"expected_text_missing",
      {fails_with_std_exception, ExpectedFailure::containing("kaboom"), false, true, Kind::FailedWithMessage,
       "panic did not contain expected string\n      panic message: \"plain error\"\n expected "
       "substring: \"kaboom\""}},
     {"expected_text_non_text",
      {fails_with_int, ExpectedFailure::containing("kaboom"), false, true, Kind::FailedWithMessage,
       "expected panic with string value,\n found non-string value: `int`\n     expected substring: "
       "\"kaboom\""}},
     {"expected_failure_missing",
      {passes, ExpectedFailure::any(), false, true, Kind::FailedWithMessage,
       "test did not panic as expected at runner/synthetic_cases.cpp:10:5"}},
     {"ignored", {passes, ExpectedFailure::none(), true, true, Kind::Ignored, ""}},
     {"cases_disabled", {passes, ExpectedFailure::none(), false, false, Kind::Ignored, ""}}}) {
  in_child([&row] {
    SelectedCase selected = make_case("golden_outcome_row", row.body, 7);
    selected.descriptor.expected_failure = row.expected;
    selected.descriptor.ignore = row.ignore;
    RunOptions options;
    options.cases_enabled = row.cases_enabled;
    options.bench_mode = !row.cases_enabled;

    ResultQueue queue;
    std::unique_ptr<CaseThread> handle = start_case(selected, options, queue);
    bool runs = row.kind != Kind::Ignored;
    RUNNER_EXPECT_EQ(handle != nullptr, runs);
    CompletedTest completed = join_case(std::move(handle), queue.pop());

    RUNNER_EXPECT_EQ(completed.id, 7u);
    RUNNER_EXPECT_EQ(completed.descriptor.name, "golden_outcome_row");
    RUNNER_EXPECT_EQ(completed.outcome.kind, row.kind);
    RUNNER_EXPECT_EQ(completed.outcome.message, row.message);
    RUNNER_EXPECT(!(completed.exec_time));
    if (!runs) {
      RUNNER_EXPECT_EQ(completed.captured_output, "");
      RUNNER_EXPECT_EQ(body_runs.load(), 0);
    }
  });
}

struct ReportRow {
  const char* name;
  void (*body)();
  std::string_view source_path;
  std::string printed;   // what the body printed before failing
  std::string position;  // " at file:line:column", or nothing
  std::string message;
};

RUNNER_TABLE_CASE(
    execute_captured_output_holds_what_the_case_printed_and_the_report, ReportRow,
    {{"case_failure_at_its_check",
      {"golden_check_fails", fails_with_case_failure, "runner/cases.cpp", "", " at tests/golden_kivo/checks.cpp:12:34",
       "exit code was 3, expected 0\nsecond line"}},
     {"message_with_a_nul_whole",
      {"golden_nul_message", fails_with_nul_in_message, "runner/cases.cpp", "", " at t.cpp:2:4", "nul\0after kaboom"s}},
     {"output_of_all_three_streams_first",
      {"golden_prints_then_fails", prints_then_fails, "runner/cases.cpp", "out \xFF line\nerr line\nlog line\n",
       " at tests/golden_kivo/checks.cpp:7:3", "boom"}},
     {"std_exception_at_declaration",
      {"golden_std_exception", fails_with_std_exception, "runner/cases.cpp", "", " at runner/cases.cpp:10:5",
       "plain error"}},
     {"std_exception_without_position", {"golden_std_exception", fails_with_std_exception, "", "", "", "plain error"}},
     {"non_text_payload",
      {"golden_non_text_payload_with_a_long_name", fails_with_int, "runner/cases.cpp", "", " at runner/cases.cpp:10:5",
       "non-text failure payload of type `int`"}}}) {
  in_child([&row] {
    SelectedCase selected = make_case(row.name, row.body);
    selected.descriptor.source_path = row.source_path;
    CompletedTest completed = run_one(selected);
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Failed);
    std::string expected = row.printed + "\nthread '" + row.name + "' (" + std::to_string(body_thread_id.load()) +
                           ") failed" + row.position + ":\n" + row.message + "\n";
    RUNNER_EXPECT_EQ(completed.captured_output, expected);
  });
}

RUNNER_CASE(execute_case_thread_carries_the_full_name_and_the_system_a_prefix) {
  in_child([] {
    CompletedTest completed = run_one(make_case("golden_thread_name_seen_inside", records_names));
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Passed);
    std::lock_guard lock(seen_mutex);
    RUNNER_EXPECT_EQ(seen_full_name, "golden_thread_name_seen_inside");
    RUNNER_EXPECT_EQ(seen_os_name, "golden_thread_n");
  });
}

RUNNER_CASE(execute_concurrent_cases_capture_only_their_own_output) {
  in_child([] {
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
    RUNNER_EXPECT_EQ(outputs[0], expected_first);
    RUNNER_EXPECT_EQ(outputs[1], expected_second);
  });
}

RUNNER_CASE(execute_with_capture_off_output_and_report_go_to_the_console) {
  in_child([] {
    RunOptions options;
    options.no_capture = true;
    CompletedTest completed;
    const Written console =
        written_by([&] { completed = run_one(make_case("golden_uncaptured", prints_then_fails), options); });
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Failed);
    RUNNER_EXPECT_EQ(completed.captured_output, "");
    RUNNER_EXPECT_EQ(console.out, "out \xFF line\n");
    RUNNER_EXPECT_EQ(console.err, "err line\nlog line\n\nthread 'golden_uncaptured' (" +
                                      std::to_string(body_thread_id.load()) +
                                      ") failed at tests/golden_kivo/checks.cpp:7:3:\nboom\n");
  });
}

RUNNER_CASE(execute_execution_time_is_measured_only_with_time_limits) {
  in_child([] {
    RunOptions options;
    RUNNER_EXPECT(!(run_one(make_case("golden_untimed", passes), options).exec_time));
    options.time_limits = TimeLimits{};
    RUNNER_EXPECT(run_one(make_case("golden_timed", passes), options).exec_time.has_value());
    RUNNER_EXPECT(run_one(make_case("golden_timed_failing", fails_with_int), options).exec_time.has_value());
  });
}

RUNNER_CASE(execute_backtrace_shows_where_the_failure_was_raised) {
  in_child([] {
    setenv("BACKTRACE", "1", 1);
    CompletedTest raised = run_one(make_case("golden_backtrace", raises_deep_down));
    CompletedTest fallback = run_one(make_case("golden_backtrace_fallback", fails_with_std_exception));
    unsetenv("BACKTRACE");
    RUNNER_EXPECT_CONTAINS(raised.captured_output,
                           "failed at runner/synthetic_cases.cpp:3:9:\nraised deep down\nstack backtrace:\n");
    RUNNER_EXPECT_CONTAINS(raised.captured_output, "raise_from_named_helper");
    runner::expect(raised.captured_output.find("note: run with") == std::string::npos, raised.captured_output);
    RUNNER_EXPECT_CONTAINS(fallback.captured_output, "plain error\nstack backtrace:\n");
  });
}

RUNNER_CASE(execute_benchmark_entry_runs_once_outside_bench_mode_and_is_measured_in_it) {
  in_child([] {
    SelectedCase selected = make_case("golden_bench", nullptr);
    selected.descriptor.entry = CaseEntry::benchmark(bench_body);
    RunOptions options;
    CompletedTest once = run_one(selected, options);
    RUNNER_EXPECT_EQ(once.outcome.kind, Kind::Passed);
    RUNNER_EXPECT_EQ(body_runs.load(), 1);

    options.bench_mode = true;
    options.cases_enabled = false;
    CompletedTest measured = run_one(selected, options);
    RUNNER_EXPECT_EQ(measured.outcome.kind, Kind::Measured);
    RUNNER_EXPECT_GT(measured.outcome.samples.median, Duration(0));
  });
}

// A stand-in for the system that refuses every thread with `error`.
ThreadSpawner refusing(int error) {
  return [error](std::string, std::size_t, std::function<void()>) {
    return SpawnResult{nullptr, error};
  };
}

// The case runs on the calling thread, and its report names that thread.
RUNNER_CASE(execute_thread_limit_runs_the_case_in_place) {
  in_child([] {
    ResultQueue queue;
    std::unique_ptr<CaseThread> handle = start_case_with(
        refusing(EAGAIN), make_case("golden_in_place", fails_with_std_exception, 3), RunOptions{}, queue);
    RUNNER_EXPECT(handle == nullptr);
    RUNNER_EXPECT_EQ(body_thread_id.load(), current_thread_id());
    CompletedTest completed = join_case(nullptr, queue.pop());
    RUNNER_EXPECT_EQ(completed.id, 3u);
    RUNNER_EXPECT_EQ(completed.outcome.kind, Kind::Failed);
    RUNNER_EXPECT_EQ(completed.captured_output, "\nthread '" + std::string(current_thread_name()) + "' (" +
                                                    std::to_string(current_thread_id()) +
                                                    ") failed at runner/synthetic_cases.cpp:10:5:\nplain error\n");
  });
}

RUNNER_CASE(execute_other_thread_refusal_ends_the_run_as_a_value) {
  in_child([] {
    ResultQueue queue;
    int runs_before = body_runs.load();
    // The cases that run this test are among the running ones already.
    const std::string running_before = running_cases().names();
    try {
      (void)start_case_with(refusing(EINVAL), make_case("golden_refused", passes, 4), RunOptions{}, queue);
      runner::fail("a refused thread must not pass silently");
    } catch (const ThreadRefused& refused) {
      RUNNER_EXPECT_EQ(refused.fatal.message,
                       "failed to spawn thread to run test: os error 22 (InvalidInput): Invalid argument");
    }
    // The case never ran: it is not left among the running ones, whose names
    // a process-ending report would give.
    RUNNER_EXPECT_EQ(running_cases().names(), running_before);
    RUNNER_EXPECT_EQ(body_runs.load(), runs_before);
  });
}

struct LateRaiseRow {
  TestOutcome delivered;
  bool raises_afterwards;
  Kind kind;
  std::string message;
};

RUNNER_TABLE_CASE(execute_join_judges_a_thread_that_raised_after_delivering, LateRaiseRow,
                  {{"passed_becomes_failed",
                    {TestOutcome::passed(), true, Kind::FailedWithMessage, "panicked after reporting success"}},
                   {"failed_stays_failed", {TestOutcome::failed(), true, Kind::Failed, ""}},
                   {"clean_end_stays_passed", {TestOutcome::passed(), false, Kind::Passed, ""}}}) {
  in_child([&row] {
    ResultQueue queue;
    CompletedTest delivered{5, make_case("golden_late", passes).descriptor, row.delivered, std::nullopt, {}};
    CompletedTest completed;
    const Written console = written_by([&] {
      SpawnResult spawned = spawn_case_thread("golden_late_raiser", case_stack_size(), [&queue, &row, delivered] {
        queue.push(delivered);
        if (row.raises_afterwards) throw std::runtime_error("raised after the result");
      });
      RUNNER_CHECK(spawned.thread != nullptr);
      completed = join_case(std::move(spawned.thread), queue.pop());
    });
    RUNNER_EXPECT_EQ(completed.outcome.kind, row.kind);
    RUNNER_EXPECT_EQ(completed.outcome.message, row.message);
    if (row.raises_afterwards) {
      RUNNER_EXPECT_CONTAINS(console.err, "\nthread 'golden_late_raiser' (");
      RUNNER_EXPECT_CONTAINS(console.err, ") failed:\nraised after the result\n");
    }
  });
}

}  // namespace
}  // namespace runner
