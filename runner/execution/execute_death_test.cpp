// Behaviours that end the process or depend on the state of a fresh process:
// each runs in a child process of its own.
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/death_checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"
#include "runner/threads/case_thread.hpp"
#include "runner/execution/execute.hpp"
#include "runner/process/termination_watch.hpp"
#include "runner/execution/execute_test_support.hpp"

namespace runner {
namespace {

using testing_support::backtrace_note;
using testing_support::become_fresh_process;
using testing_support::check_in_child;
using testing_support::in_fresh_process;
using testing_support::is_fresh_process;
using testing_support::make_case;
using testing_support::run_one;

bool ends_with_note(const std::string& output) { return output.ends_with(backtrace_note); }

void fails() { throw CaseFailure("expected failure", {"t.cpp", 1, 2}); }

// The backtrace note belongs to the first failure report of a process, so
// these cases run again in a fresh process of their own.

// Failing cases run one after another: only the first report ends with the note.
RUNNER_CASE(execute_only_the_first_of_serial_failures_carries_the_backtrace_note) {
  if (!in_fresh_process()) return;
  unsetenv("BACKTRACE");
  std::string notes = "notes:";
  for (int i = 0; i < 3; ++i)
    notes += ends_with_note(run_one(make_case("golden_fails", fails)).captured_output) ? " 1" : " 0";
  RUNNER_EXPECT_EQ(notes, "notes: 1 0 0");
}

// Failing cases run at the same time: exactly one of them carries the note.
RUNNER_CASE(execute_only_one_of_parallel_failures_carries_the_backtrace_note) {
  if (!in_fresh_process()) return;
  unsetenv("BACKTRACE");
  ResultQueue queue;
  std::vector<std::unique_ptr<CaseThread>> handles;
  for (std::size_t i = 0; i < 4; ++i) handles.push_back(start_case(make_case("golden_fails", fails, i), {}, queue));
  int with_note = 0;
  for (int i = 0; i < 4; ++i) {
    CompletedTest completed = queue.pop();
    completed = join_case(std::move(handles[completed.id]), std::move(completed));
    if (ends_with_note(completed.captured_output)) ++with_note;
  }
  RUNNER_EXPECT_EQ(with_note, 1, "cases with the note");
}

RUNNER_CASE(execute_backtrace_note_closes_the_first_report) {
  if (!in_fresh_process()) return;
  unsetenv("BACKTRACE");
  const std::string output = run_one(make_case("golden_fails", fails)).captured_output;
  // "\nthread 'golden_fails' (<thread id>) failed at ...", the id in digits.
  const std::string head = "\nthread 'golden_fails' (";
  const std::string tail =
      ") failed at t.cpp:1:2:\nexpected failure\nnote: run with `BACKTRACE=1` environment variable to display a "
      "backtrace\n";
  runner::check(output.starts_with(head) && output.ends_with(tail) && output.size() > head.size() + tail.size(),
                output);
  const std::string id = output.substr(head.size(), output.size() - head.size() - tail.size());
  for (char digit : id) runner::check(std::isdigit(static_cast<unsigned char>(digit)) != 0, output);
}

volatile bool keep_recursing = true;

int recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (!keep_recursing) return frame[0];
  return recurse(depth + 1) + frame[0];
}

// Recurses with frames of 64 KiB, as a helper with a large read buffer does:
// each frame is far wider than a page.
int recurse_with_large_frames(int depth) {
  volatile char frame[64 * 1024];
  frame[0] = static_cast<char>(depth);
  if (!keep_recursing) return frame[0];
  return recurse_with_large_frames(depth + 1) + frame[sizeof frame - 1];
}

// One frame wider than the guard region below the stack.
int one_frame_wider_than_the_guard() {
  volatile char frame[4 * 1024 * 1024];
  frame[sizeof frame - 1] = 1;
  return frame[0] + frame[sizeof frame - 1];
}

// Uses at least 4 MiB of stack in frames of 1 KiB, then returns.
int use_four_mebibytes(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == 4 * 1024) return frame[0];
  return use_four_mebibytes(depth + 1) + frame[0];
}

void overflows_its_stack() { recurse(0); }
void overflows_with_large_frames() { recurse_with_large_frames(0); }
void overflows_with_one_huge_frame() { one_frame_wider_than_the_guard(); }
void needs_four_mebibytes() { use_four_mebibytes(0); }

void faults_elsewhere() {
  // Read through a volatile so the compiler cannot see the address.
  volatile std::uintptr_t address = 64;
  *reinterpret_cast<volatile int*>(address) = 1;
}

struct OverflowRow {
  const char* min_stack;  // nullptr: MIN_STACK unset
  void (*body)();
};

// Whatever the stack size and however wide the frames, exhausting the stack
// ends the process with the case named, never with a bare fault or a frame
// written into other memory.
RUNNER_TABLE_CASE(execute_case_that_exhausts_its_stack_is_named_and_aborts, OverflowRow,
                  {{"default_size", {nullptr, overflows_its_stack}},
                   {"zero_bytes", {"0", overflows_its_stack}},
                   {"small_frames_in_32_KiB", {"32768", overflows_its_stack}},
                   {"large_frames_in_24_KiB", {"24576", overflows_with_large_frames}},
                   {"large_frames_in_56_KiB", {"57344", overflows_with_large_frames}},
                   {"large_frames_in_the_default_size", {nullptr, overflows_with_large_frames}},
                   {"frame_wider_than_the_guard", {"65536", overflows_with_one_huge_frame}},
                   {"four_mebibytes_in_the_default_size", {nullptr, needs_four_mebibytes}}}) {
  // The stack size is read once per process: the case runs again in a fresh
  // one with MIN_STACK set as the row says, and that process must abort.
  if (is_fresh_process()) {
    // This case's own thread has the row's stack too, which may be too small
    // for starting a case under a sanitizer: start it from a thread with the
    // system's default stack.
    std::thread([&] { run_one(make_case("golden_overflowing_case_with_a_long_name", row.body)); }).join();
    return;
  }
  const std::string name(current_case_name());
  runner::check_killed_by(
      SIGABRT,
      [&] {
        become_fresh_process(name, {{"MIN_STACK", row.min_stack}});
      },
      "\nthread 'golden_overflowing_case_with_a_long_name' has overflowed its stack\n");
}

// MIN_STACK is read as every number of the runner is, "+" included; the case
// gets the whole size it asked for.
RUNNER_CASE(execute_case_gets_the_stack_that_min_stack_asks_for) {
  // The stack size is read once per process.
  if (!in_fresh_process({{"MIN_STACK", "+8388608"}})) return;
  CompletedTest completed = run_one(make_case("golden_deep", needs_four_mebibytes));
  RUNNER_EXPECT_EQ(completed.outcome.kind, TestOutcome::Kind::Passed);
}

// Uses at least `bytes` of stack below the caller's frame, in frames of 512
// bytes, then returns.
int use_stack_below(std::uintptr_t lowest) {
  volatile char frame[512];
  frame[0] = 1;
  if (reinterpret_cast<std::uintptr_t>(&frame[0]) <= lowest) return frame[0];
  return use_stack_below(lowest) + frame[0];
}

RUNNER_TABLE_CASE(execute_work_can_use_the_whole_stack_size_it_asked_for, std::size_t,
                  {{"16_KiB", 16 * 1024}, {"64_KiB", 64 * 1024}, {"1024_KiB", 1024 * 1024}}) {
  const std::size_t size = row;
  runner::check_exits(0, [size] {
    SpawnResult spawned = spawn_case_thread("golden_uses_all_of_it", size, [size] {
      volatile char marker = 0;
      use_stack_below(reinterpret_cast<std::uintptr_t>(&marker) - size);
    });
    if (!spawned.thread) std::exit(2);
    spawned.thread->join();
    std::exit(0);
  });
}

// Many cases ran before (each on a fresh thread whose memory, signal stack
// included, is reused), and an overflow is still reported by name.
RUNNER_CASE(execute_stack_overflow_after_many_cases_is_still_named) {
  runner::check_killed_by(
      SIGABRT,
      [] {
        for (std::size_t i = 0; i < 200; ++i)
          run_one(make_case(
              "golden_passes", [] {}, i));
        ResultQueue queue;
        std::vector<std::unique_ptr<CaseThread>> pair;
        for (std::size_t i = 0; i < 100; ++i) {
          pair.push_back(start_case(make_case(
                                        "golden_first_of_two", [] {}, 0),
                                    {}, queue));
          pair.push_back(start_case(make_case(
                                        "golden_second_of_two", [] {}, 1),
                                    {}, queue));
          for (int k = 0; k < 2; ++k) {
            CompletedTest completed = queue.pop();
            join_case(std::move(pair[completed.id]), std::move(completed));
          }
          pair.clear();
        }
        run_one(make_case("golden_overflows_late", overflows_with_large_frames));
      },
      "\nthread 'golden_overflows_late' has overflowed its stack\n");
}

RUNNER_CASE(execute_other_memory_faults_keep_their_usual_handling) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own handler was in place before ours and reports it,
  // ending the process with its usual status.
  runner::check_exits(
      1, [] { run_one(make_case("golden_faults_elsewhere", faults_elsewhere)); }, "SEGV on unknown address");
#elif defined(__SANITIZE_THREAD__)
  runner::check_exits(
      66, [] { run_one(make_case("golden_faults_elsewhere", faults_elsewhere)); }, "SEGV on unknown address");
#else
  runner::check_killed_by(SIGSEGV, [] { run_one(make_case("golden_faults_elsewhere", faults_elsewhere)); });
#endif
}

void throws_runtime_error() { throw std::runtime_error("escaped a function that must not throw"); }
void must_not_throw() noexcept { throws_runtime_error(); }
void prints_then_terminates() {
  std::cout << "printed before the end" << std::endl;
  must_not_throw();
}

RUNNER_CASE(execute_captured_output_comes_out_before_the_termination_report) {
  runner::check_killed_by(
      SIGABRT,
      [] {
        // Standard output joins standard error, which the check reads.
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        TerminationWatch watch;
        run_one(make_case("golden_terminates", prints_then_terminates));
      },
      "printed before the end\nterminate called after throwing an instance of 'std::runtime_error'\n"
      "  what():  escaped a function that must not throw\n");
}

// The terminate handler is the hosting run's too: it is replaced only in a child.
RUNNER_CASE(execute_termination_watch_restores_the_previous_handler) {
  check_in_child([] {
    std::terminate_handler before = std::get_terminate();
    {
      TerminationWatch watch;
      RUNNER_EXPECT(std::get_terminate() != before);
    }
    RUNNER_EXPECT(std::get_terminate() == before);
  });
}

}  // namespace
}  // namespace runner
