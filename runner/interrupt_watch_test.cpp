#include "runner/interrupt_watch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace runner {
namespace {

using namespace std::chrono_literals;

void write_error(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// Sets `signal` to its default action (it may have been inherited ignored),
// starts a watch whose clean-up notes that it ran, leaves report text in
// the buffer of standard output (sent to `report`), and signals the process.
[[noreturn]] void interrupt_once(int signal, const std::string& report) {
  std::signal(signal, SIG_DFL);
  if (std::freopen(report.c_str(), "w", stdout) == nullptr) std::abort();
  InterruptWatch watch([] { write_error("cleaned up\n"); });
  std::printf("report so far");
  ::kill(::getpid(), signal);
  for (;;) std::this_thread::sleep_for(1s);
}

// A clean-up that never ends, and a second signal while it runs.
[[noreturn]] void interrupt_twice() {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  static std::atomic<bool> cleaning{false};
  InterruptWatch watch([] {
    write_error("cleaning\n");
    cleaning = true;
    for (;;) std::this_thread::sleep_for(1s);
  });
  ::kill(::getpid(), SIGTERM);
  while (!cleaning) std::this_thread::sleep_for(1ms);
  ::kill(::getpid(), SIGINT);
  for (;;) std::this_thread::sleep_for(1s);
}

// A child forked without exec inherits the handler; its signal must end it
// alone and leave this process's clean-up unrun.
[[noreturn]] void signal_a_forked_child() {
  std::signal(SIGTERM, SIG_DFL);
  InterruptWatch watch([] { write_error("cleaned up\n"); });
  const pid_t child = ::fork();
  if (child == 0) {
    ::kill(::getpid(), SIGTERM);
    // Sanitizers may hold a signal back until the next blocking call.
    for (int i = 0; i < 500; ++i) ::usleep(10000);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Give a wrongly noted signal time to reach the watch.
  std::this_thread::sleep_for(200ms);
  write_error(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? "child ended by its signal\n" : "child lived\n");
  std::exit(0);
}

TEST(InterruptWatchDeathTest, FirstSignalRunsTheCleanUpThenEndsTheProcessByIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string report = ::testing::TempDir() + "interrupted_report.txt";
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::remove(report.c_str());
    EXPECT_EXIT(interrupt_once(signal, report), ::testing::KilledBySignal(signal), "^cleaned up\n$");
    std::ifstream written(report);
    std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "report so far") << "flushed before the end";
  }
  std::remove(report.c_str());
}

TEST(InterruptWatchDeathTest, SecondSignalDuringTheCleanUpEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(interrupt_twice(), ::testing::KilledBySignal(SIGINT), "^cleaning\n$");
}

TEST(InterruptWatchDeathTest, ForkedChildKeepsTheDefaultAction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(signal_a_forked_child(), ::testing::ExitedWithCode(0), "^child ended by its signal\n$");
}

struct sigaction disposition_of(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current;
}

TEST(InterruptWatch, LeavesIgnoredSignalsAloneAndRestoresTheRest) {
  struct sigaction saved_hangup {};
  struct sigaction saved_terminate {};
  ::sigaction(SIGHUP, nullptr, &saved_hangup);
  ::sigaction(SIGTERM, nullptr, &saved_terminate);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGTERM, SIG_DFL);
  {
    InterruptWatch watch([] {});
    EXPECT_EQ(disposition_of(SIGHUP).sa_handler, SIG_IGN);
    EXPECT_NE(disposition_of(SIGTERM).sa_handler, SIG_DFL);
  }
  EXPECT_EQ(disposition_of(SIGHUP).sa_handler, SIG_IGN);
  EXPECT_EQ(disposition_of(SIGTERM).sa_handler, SIG_DFL);
  ::sigaction(SIGHUP, &saved_hangup, nullptr);
  ::sigaction(SIGTERM, &saved_terminate, nullptr);
}

}  // namespace
}  // namespace runner
