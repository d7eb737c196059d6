// Behaviours that end the process or depend on the state of a fresh process:
// each runs in a child process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/threads/case_thread.hpp"
#include "runner/execution/execute.hpp"
#include "runner/process/termination_watch.hpp"
#include "runner/execution/execute_test_support.hpp"

namespace runner {
namespace {

using testing_support::backtrace_note;
using testing_support::make_case;
using testing_support::run_one;

bool ends_with_note(const std::string& output) { return output.ends_with(backtrace_note); }

void fails() { throw CaseFailure("expected failure", {"t.cpp", 1, 2}); }

// Runs failing cases one after another in this process and writes, for each,
// whether its captured output ends with the backtrace note.
[[noreturn]] void report_notes_of_serial_failures() {
  unsetenv("BACKTRACE");
  std::string notes = "notes:";
  for (int i = 0; i < 3; ++i) notes += ends_with_note(run_one(make_case("golden_fails", fails)).captured_output) ? " 1" : " 0";
  std::fprintf(stderr, "%s\n", notes.c_str());
  std::exit(0);
}

// Runs failing cases at the same time and writes how many of them carry it.
[[noreturn]] void report_notes_of_parallel_failures() {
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
  std::fprintf(stderr, "cases with the note: %d\n", with_note);
  std::exit(0);
}

TEST(BacktraceNoteDeathTest, OnlyTheFirstFailureOfTheProcessCarriesTheNote) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(report_notes_of_serial_failures(), ::testing::ExitedWithCode(0), "^notes: 1 0 0\n$");
  EXPECT_EXIT(report_notes_of_parallel_failures(), ::testing::ExitedWithCode(0), "^cases with the note: 1\n$");
}

TEST(BacktraceNoteDeathTest, NoteClosesTheFirstReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("BACKTRACE");
        std::string output = run_one(make_case("golden_fails", fails)).captured_output;
        std::fputs(output.c_str(), stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^\nthread 'golden_fails' \\([0-9]+\\) failed at t.cpp:1:2:\nexpected failure\nnote: run with `BACKTRACE=1` "
      "environment variable to display a backtrace\n$");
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
  const char* label;
  const char* min_stack;  // nullptr: MIN_STACK unset
  void (*body)();
};

class StackOverflowDeathTest : public ::testing::TestWithParam<OverflowRow> {};

// Whatever the stack size and however wide the frames, exhausting the stack
// ends the process with the case named, never with a bare fault or a frame
// written into other memory.
TEST_P(StackOverflowDeathTest, CaseThatExhaustsItsStackIsNamedAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const OverflowRow& row = GetParam();
  EXPECT_EXIT(
      {
        if (row.min_stack != nullptr) setenv("MIN_STACK", row.min_stack, 1);
        run_one(make_case("golden_overflowing_case_with_a_long_name", row.body));
      },
      ::testing::KilledBySignal(SIGABRT),
      "\nthread 'golden_overflowing_case_with_a_long_name' has overflowed its stack\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StackOverflowDeathTest,
    ::testing::Values(OverflowRow{"default_size", nullptr, overflows_its_stack},
                      OverflowRow{"zero_bytes", "0", overflows_its_stack},
                      OverflowRow{"small_frames_in_32_KiB", "32768", overflows_its_stack},
                      OverflowRow{"large_frames_in_24_KiB", "24576", overflows_with_large_frames},
                      OverflowRow{"large_frames_in_56_KiB", "57344", overflows_with_large_frames},
                      OverflowRow{"large_frames_in_the_default_size", nullptr, overflows_with_large_frames},
                      OverflowRow{"frame_wider_than_the_guard", "65536", overflows_with_one_huge_frame},
                      OverflowRow{"four_mebibytes_in_the_default_size", nullptr, needs_four_mebibytes}),
    [](const auto& info) { return std::string(info.param.label); });

// MIN_STACK is read as every number of the runner is, "+" included; the case
// gets the whole size it asked for.
TEST(StackSizeDeathTest, CaseGetsTheStackThatMinStackAsksFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("MIN_STACK", "+8388608", 1);
        CompletedTest completed = run_one(make_case("golden_deep", needs_four_mebibytes));
        std::exit(completed.outcome.kind == TestOutcome::Kind::Passed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Uses at least `bytes` of stack below the caller's frame, in frames of 512
// bytes, then returns.
int use_stack_below(std::uintptr_t lowest) {
  volatile char frame[512];
  frame[0] = 1;
  if (reinterpret_cast<std::uintptr_t>(&frame[0]) <= lowest) return frame[0];
  return use_stack_below(lowest) + frame[0];
}

class StackUsableDeathTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StackUsableDeathTest, WorkCanUseTheWholeStackSizeItAskedFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t size = GetParam();
  EXPECT_EXIT(
      {
        SpawnResult spawned = spawn_case_thread("golden_uses_all_of_it", size, [size] {
          volatile char marker = 0;
          use_stack_below(reinterpret_cast<std::uintptr_t>(&marker) - size);
        });
        if (!spawned.thread) std::exit(2);
        spawned.thread->join();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, StackUsableDeathTest, ::testing::Values(16 * 1024, 64 * 1024, 1024 * 1024),
                         [](const auto& info) { return std::to_string(info.param / 1024) + "_KiB"; });

// Many cases ran before (each on a fresh thread whose memory, signal stack
// included, is reused), and an overflow is still reported by name.
TEST(StackOverflowAfterManyCasesDeathTest, IsStillNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (std::size_t i = 0; i < 200; ++i) run_one(make_case("golden_passes", [] {}, i));
        ResultQueue queue;
        std::vector<std::unique_ptr<CaseThread>> pair;
        for (std::size_t i = 0; i < 100; ++i) {
          pair.push_back(start_case(make_case("golden_first_of_two", [] {}, 0), {}, queue));
          pair.push_back(start_case(make_case("golden_second_of_two", [] {}, 1), {}, queue));
          for (int k = 0; k < 2; ++k) {
            CompletedTest completed = queue.pop();
            join_case(std::move(pair[completed.id]), std::move(completed));
          }
          pair.clear();
        }
        run_one(make_case("golden_overflows_late", overflows_with_large_frames));
      },
      ::testing::KilledBySignal(SIGABRT), "\nthread 'golden_overflows_late' has overflowed its stack\n");
}

TEST(MemoryFaultDeathTest, OtherFaultsKeepTheirUsualHandling) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer's own handler was in place before ours and reports it.
  EXPECT_DEATH(run_one(make_case("golden_faults_elsewhere", faults_elsewhere)), "SEGV on unknown address");
#else
  EXPECT_EXIT(run_one(make_case("golden_faults_elsewhere", faults_elsewhere)), ::testing::KilledBySignal(SIGSEGV),
              "");
#endif
}

void throws_runtime_error() { throw std::runtime_error("escaped a function that must not throw"); }
void must_not_throw() noexcept { throws_runtime_error(); }
void prints_then_terminates() {
  std::cout << "printed before the end" << std::endl;
  must_not_throw();
}

TEST(TerminationWatchDeathTest, CapturedOutputComesOutBeforeTheTerminationReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        // Standard output joins standard error, which the test reads.
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        TerminationWatch watch;
        run_one(make_case("golden_terminates", prints_then_terminates));
      },
      "^printed before the end\nterminate called after throwing an instance of 'std::runtime_error'\n"
      "  what\\(\\):  escaped a function that must not throw\n");
}

TEST(TerminationWatchTest, RestoresThePreviousHandler) {
  std::terminate_handler before = std::get_terminate();
  {
    TerminationWatch watch;
    EXPECT_NE(std::get_terminate(), before);
  }
  EXPECT_EQ(std::get_terminate(), before);
}

}  // namespace
}  // namespace runner
