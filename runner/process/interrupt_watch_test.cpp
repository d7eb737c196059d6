#include "runner/process/interrupt_watch.hpp"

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

#include "runner/checks.hpp"
#include "runner/death_checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/process/process_test_support.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::SharedScratch;

// Every watch runs in a re-run of the test executable that dies by the
// callable: a process whose signal dispositions, standard streams and exit
// are its own, where no capture of the hosting run's stands in for stdout.
DeathOptions in_a_process_of_its_own(std::string_view stderr_contains = {}) {
  DeathOptions options;
  options.stderr_contains = stderr_contains;
  options.style = DeathStyle::rerun;
  return options;
}

void write_error(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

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

struct EndingSignal {
  int signal;
};

RUNNER_TABLE_CASE(interrupt_watch_first_signal_runs_the_clean_up_then_ends_the_process_by_it, EndingSignal,
                  {{"sigint", {SIGINT}},
                   {"sigterm", {SIGTERM}},
                   {"sighup", {SIGHUP}},
                   {"sigquit", {SIGQUIT}},
                   {"sigusr1", {SIGUSR1}},
                   {"sigusr2", {SIGUSR2}},
                   {"sigalrm", {SIGALRM}}}) {
  const SharedScratch scratch("INTERRUPT_WATCH_TEST_REPORT");
  const std::string report = (scratch.path / "interrupted_report.txt").native();
  check_killed_by(
      row.signal, [&] { interrupt_once(row.signal, report); }, in_a_process_of_its_own("cleaned up\n"));
  std::ifstream written(report);
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  RUNNER_EXPECT_EQ(text, "report so far", "flushed before the end");
}

RUNNER_CASE(interrupt_watch_second_signal_during_the_clean_up_runs_its_hook_and_ends_the_process_at_once) {
  check_killed_by(
      SIGINT, [] { interrupt_twice(); }, in_a_process_of_its_own("cleaning\nrepeated\n"));
}

RUNNER_CASE(interrupt_watch_a_stalled_standard_output_never_holds_the_end_back) {
  check_killed_by(
      SIGTERM, [] { interrupt_while_output_stalls(); }, in_a_process_of_its_own("cleaned up\n"));
}

RUNNER_CASE(interrupt_watch_forked_child_keeps_the_default_action) {
  check_exits(
      0, [] { signal_a_forked_child(); }, in_a_process_of_its_own("child ended by its signal\n"));
}

struct sigaction disposition_of(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current;
}

struct Disposition {
  int signal;
  void (*at_start)(int);
  bool handled;
};

RUNNER_TABLE_CASE(interrupt_watch_handles_only_the_ending_signals_not_ignored_at_start_and_restores_them, Disposition,
                  {{"sigterm_default", {SIGTERM, SIG_DFL, true}},
                   {"sigquit_default", {SIGQUIT, SIG_DFL, true}},
                   {"sigusr1_default", {SIGUSR1, SIG_DFL, true}},
                   {"sigusr2_default", {SIGUSR2, SIG_DFL, true}},
                   {"sigalrm_default", {SIGALRM, SIG_DFL, true}},
                   {"sighup_ignored", {SIGHUP, SIG_IGN, false}},
                   {"sigusr1_ignored", {SIGUSR1, SIG_IGN, false}},
                   {"sigpipe_ignored", {SIGPIPE, SIG_IGN, false}},
                   {"sigpipe_default", {SIGPIPE, SIG_DFL, false}},
                   {"sigprof_default", {SIGPROF, SIG_DFL, false}},
                   {"sigrtmin_default", {0, SIG_DFL, false}}}) {
  check_exits(
      0,
      [&] {
        // SIGRTMIN is no constant.
        const int signal = row.signal != 0 ? row.signal : SIGRTMIN;
        std::signal(signal, row.at_start);
        {
          InterruptWatch watch([] {});
          if (row.handled) {
            RUNNER_CHECK(disposition_of(signal).sa_handler != row.at_start);
          } else {
            RUNNER_CHECK(disposition_of(signal).sa_handler == row.at_start);
          }
        }
        RUNNER_CHECK(disposition_of(signal).sa_handler == row.at_start);
        std::exit(0);
      },
      in_a_process_of_its_own());
}

bool blocked(int signal) {
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

RUNNER_CASE(ending_signals_held_back_blocks_the_watched_signals_only_while_a_watch_runs_and_restores_the_mask) {
  check_exits(
      0,
      [] {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGUSR1, SIG_DFL);
        sigset_t usr2;
        sigemptyset(&usr2);
        sigaddset(&usr2, SIGUSR2);
        // Blocked beforehand: stays blocked afterwards.
        ::pthread_sigmask(SIG_BLOCK, &usr2, nullptr);
        for (bool watching : {false, true}) {
          const auto context = note(watching ? "with a watch" : "without a watch");
          std::optional<InterruptWatch> watch;
          if (watching) watch.emplace([] {});
          {
            EndingSignalsHeldBack held_back;
            RUNNER_CHECK_EQ(blocked(SIGTERM), watching, "a default action must not wait for a stalled write");
            RUNNER_CHECK_EQ(blocked(SIGUSR1), watching);
            RUNNER_CHECK(!blocked(SIGPIPE));
          }
          RUNNER_CHECK(!blocked(SIGTERM));
          RUNNER_CHECK(!blocked(SIGUSR1));
          RUNNER_CHECK(blocked(SIGUSR2));
        }
        std::exit(0);
      },
      in_a_process_of_its_own());
}

}  // namespace
}  // namespace runner
