#include "runner/process/interrupt_watch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace runner {
namespace {

using namespace std::chrono_literals;

void write_error(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// Every signal the watch handles.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// Sets `signal` to its default action (it may have been inherited ignored),
// starts a watch whose clean-up notes that it ran, leaves report text in
// the buffer of standard output (sent to `report`), and signals the process.
[[noreturn]] void interrupt_once(int signal, const std::string& report) {
  std::signal(signal, SIG_DFL);
  // SIGQUIT leaves no core file behind.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (std::freopen(report.c_str(), "w", stdout) == nullptr) std::abort();
  InterruptWatch watch([] { write_error("cleaned up\n"); });
  std::printf("report so far");
  ::kill(::getpid(), signal);
  for (;;) std::this_thread::sleep_for(1s);
}

// A clean-up that never ends, and a second signal while it runs, whose
// handler runs the hook for a second signal.
[[noreturn]] void interrupt_twice() {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  static std::atomic<bool> cleaning{false};
  InterruptWatch watch(
      [] {
        write_error("cleaning\n");
        cleaning = true;
        for (;;) std::this_thread::sleep_for(1s);
      },
      [] {
        if (::write(STDERR_FILENO, "repeated\n", 9) != 9) ::_exit(4);
      });
  ::kill(::getpid(), SIGTERM);
  while (!cleaning) std::this_thread::sleep_for(1ms);
  ::kill(::getpid(), SIGINT);
  for (;;) std::this_thread::sleep_for(1s);
}

// Standard output is a pipe that nobody reads, and another thread blocks
// writing to it, holding the stream; then a signal. Should the watch wait on
// the stream, a watchdog ends the process with status 3 instead.
[[noreturn]] void interrupt_while_output_stalls() {
  std::signal(SIGTERM, SIG_DFL);
  std::thread([] {
    std::this_thread::sleep_for(30s);
    ::_exit(3);
  }).detach();
  int fds[2];
  if (::pipe(fds) != 0 || ::dup2(fds[1], STDOUT_FILENO) < 0) std::abort();
  InterruptWatch watch([] { write_error("cleaned up\n"); });
  std::thread([] {
    static const std::string text(1 << 20, 'x');
    std::fwrite(text.data(), 1, text.size(), stdout);
  }).detach();
  // Half the pipe's capacity is there: the rest of the text cannot fit.
  int held = 0;
  while (::ioctl(fds[0], FIONREAD, &held) == 0 && held < 32768) std::this_thread::sleep_for(1ms);
  ::kill(::getpid(), SIGTERM);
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
  for (int signal : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal));
    std::remove(report.c_str());
    EXPECT_EXIT(interrupt_once(signal, report), ::testing::KilledBySignal(signal), "^cleaned up\n$");
    std::ifstream written(report);
    std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "report so far") << "flushed before the end";
  }
  std::remove(report.c_str());
}

TEST(InterruptWatchDeathTest, SecondSignalDuringTheCleanUpRunsItsHookAndEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(interrupt_twice(), ::testing::KilledBySignal(SIGINT), "^cleaning\nrepeated\n$");
}

TEST(InterruptWatchDeathTest, AStalledStandardOutputNeverHoldsTheEndBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(interrupt_while_output_stalls(), ::testing::KilledBySignal(SIGTERM), "^cleaned up\n$");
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

TEST(InterruptWatch, HandlesOnlyTheEndingSignalsNotIgnoredAtStartAndRestoresThem) {
  struct Row {
    int signal;
    void (*at_start)(int);
    bool handled;
  };
  const Row rows[] = {
      {SIGTERM, SIG_DFL, true},  {SIGQUIT, SIG_DFL, true},  {SIGUSR1, SIG_DFL, true}, {SIGUSR2, SIG_DFL, true},
      {SIGALRM, SIG_DFL, true},  {SIGHUP, SIG_IGN, false},  {SIGUSR1, SIG_IGN, false}, {SIGPIPE, SIG_IGN, false},
      {SIGPIPE, SIG_DFL, false}, {SIGPROF, SIG_DFL, false}, {SIGRTMIN, SIG_DFL, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(strsignal(row.signal)) + (row.at_start == SIG_IGN ? " ignored" : " default"));
    struct sigaction saved {};
    ::sigaction(row.signal, nullptr, &saved);
    std::signal(row.signal, row.at_start);
    {
      InterruptWatch watch([] {});
      if (row.handled) {
        EXPECT_NE(disposition_of(row.signal).sa_handler, row.at_start);
      } else {
        EXPECT_EQ(disposition_of(row.signal).sa_handler, row.at_start);
      }
    }
    EXPECT_EQ(disposition_of(row.signal).sa_handler, row.at_start);
    ::sigaction(row.signal, &saved, nullptr);
  }
}

bool blocked(int signal) {
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(EndingSignalsHeldBack, BlocksTheWatchedSignalsOnlyWhileAWatchRunsAndRestoresTheMask) {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGUSR1, SIG_DFL);
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  // Blocked beforehand: stays blocked afterwards.
  ::pthread_sigmask(SIG_BLOCK, &usr2, nullptr);
  for (bool watching : {false, true}) {
    SCOPED_TRACE(watching ? "with a watch" : "without a watch");
    std::optional<InterruptWatch> watch;
    if (watching) watch.emplace([] {});
    {
      EndingSignalsHeldBack held_back;
      EXPECT_EQ(blocked(SIGTERM), watching) << "a default action must not wait for a stalled write";
      EXPECT_EQ(blocked(SIGUSR1), watching);
      EXPECT_FALSE(blocked(SIGPIPE));
    }
    EXPECT_FALSE(blocked(SIGTERM));
    EXPECT_FALSE(blocked(SIGUSR1));
    EXPECT_TRUE(blocked(SIGUSR2));
  }
  ::pthread_sigmask(SIG_UNBLOCK, &usr2, nullptr);
}

}  // namespace
}  // namespace runner
