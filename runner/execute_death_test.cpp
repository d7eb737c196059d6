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
#include "runner/execute.hpp"
#include "runner/termination_watch.hpp"
#include "runner/execute_test_support.hpp"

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

void overflows_its_stack() { recurse(0); }

void faults_elsewhere() {
  // Read through a volatile so the compiler cannot see the address.
  volatile std::uintptr_t address = 64;
  *reinterpret_cast<volatile int*>(address) = 1;
}

TEST(StackOverflowDeathTest, CaseThatExhaustsItsStackIsNamedAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_one(make_case("golden_overflowing_case_with_a_long_name", overflows_its_stack)),
              ::testing::KilledBySignal(SIGABRT),
              "\nthread 'golden_overflowing_case_with_a_long_name' has overflowed its stack\n");
}

TEST(StackOverflowDeathTest, OtherFaultsKeepTheirUsualHandling) {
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
