// A test-only executable of cases that misuse the library the way real users
// do by accident (ending the process, printing around the capture, crashing),
// for black-box tests of how the runner copes. Each case is declared in this
// file; a script selects the one it needs with --exact.
// The assertion below stays on in every build.
#undef NDEBUG
#include <cassert>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "runner/process/cleanup_registry.hpp"
#include "runner/checks.hpp"
#include "runner/declare.hpp"
#include "runner/skip.hpp"

// A well-behaved neighbour, so a run has a case that should still be reported.
RUNNER_CASE(behaves) { std::cout << "behaving\n"; }

// Printing with C stdio, which the capture must take per case exactly as it
// takes std::cout and std::cerr. Each case writes rounds of tagged text
// through the common stdio calls, with std::cout in between, and a last piece
// without a line break, then fails so that every report format carries its
// output.
namespace {

constexpr int kStdioLines = 40;

void print_with_stdio(const char* tag) {
  for (int i = 0; i < kStdioLines; ++i) {
    std::printf("%s printf %d\n", tag, i);
    std::puts(tag);
    std::fwrite(tag, 1, std::strlen(tag), stdout);
    std::fwrite(" fwrite\n", 1, 8, stdout);
    std::cout << tag << " cout\n";
    std::fprintf(stderr, "%s fprintf stderr %d\n", tag, i);
  }
  std::printf("%s end", tag);
  std::fflush(stdout);
  runner::fail("printed with stdio");
}

}  // namespace

RUNNER_CASE(stdio_one) { print_with_stdio("one"); }
RUNNER_CASE(stdio_two) { print_with_stdio("two"); }

// ---- Cases that end the process or die by a fault of their own ----

namespace ending {

// Leaves behind what a case's tool and home would: a child process in a
// group of its own and a directory under $MISUSE_SCRATCH named `label`, both
// registered for the process's clean-up. Prints the child's process id and
// writes it to $MISUSE_SCRATCH/<label>.tool.
void leave_a_tool_and_a_home(const char* label) {
  const char* scratch = std::getenv("MISUSE_SCRATCH");
  runner::check(scratch != nullptr, "MISUSE_SCRATCH is not set");
  const std::filesystem::path home = std::filesystem::path(scratch) / label;
  runner::CleanupRegistry& registry = runner::process_cleanup();
  runner::CleanupRegistry::Hold hold(registry);
  std::filesystem::create_directory(home);
  registry.add_action(hold, [home] { std::filesystem::remove_all(home); });
  const pid_t tool = ::fork();
  if (tool == 0) {
    // Off the runner's pipes, so that a reader of the report is not kept
    // waiting by a tool that outlives the runner.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::setpgid(0, 0);
    ::execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  runner::check(tool > 0, "fork failed");
  ::setpgid(tool, tool);
  registry.add_process_group(hold, tool);
  std::ofstream(std::filesystem::path(scratch) / (std::string(label) + ".tool")) << tool;
  std::cout << "tool " << tool << "\n";
}

// Set once runs_while_a_neighbour_exits is running.
std::atomic<bool> neighbour_running{false};

}  // namespace ending

RUNNER_CASE(exits_with_status_0) {
  ending::leave_a_tool_and_a_home("exits_with_status_0");
  std::exit(0);
}

RUNNER_CASE(quick_exits_with_status_0) {
  ending::leave_a_tool_and_a_home("quick_exits_with_status_0");
  std::quick_exit(0);
}

// Ends the process once its neighbour runs (or after a minute).
RUNNER_CASE(exits_while_a_neighbour_runs) {
  for (int i = 0; i < 6000 && !ending::neighbour_running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::exit(0);
}

RUNNER_CASE(runs_while_a_neighbour_exits) {
  ending::neighbour_running = true;
  std::this_thread::sleep_for(std::chrono::minutes(2));
}

// Two cases that end the process at the same moment, once both run (or
// after a minute).
std::atomic<int> exiting_together{0};

void exit_together() {
  ++exiting_together;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (exiting_together < 2 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  std::exit(0);
}

RUNNER_CASE(exits_together_first) { exit_together(); }
RUNNER_CASE(exits_together_second) { exit_together(); }

// The child is a process of its own: its exit status is its own business.
RUNNER_CASE(forks_a_child_that_exits) {
  const pid_t child = ::fork();
  if (child == 0) std::exit(3);
  runner::check(child > 0, "fork failed");
  int status = 0;
  runner::check(::waitpid(child, &status, 0) == child, "waitpid failed");
  runner::check(WIFEXITED(status) && WEXITSTATUS(status) == 3, "the child did not end with its own status 3");
}

// A name longer than the 15 bytes the system keeps for a thread.
RUNNER_CASE(segfaults_with_a_name_longer_than_fifteen_bytes) {
  std::cout << "before the fault\n";
  int* volatile address = nullptr;
  *address = 1;
}

RUNNER_CASE(raises_sigbus) {
  std::cout << "before the fault\n";
  ::raise(SIGBUS);
}

RUNNER_CASE(raises_sigfpe) {
  std::cout << "before the fault\n";
  ::raise(SIGFPE);
}

RUNNER_CASE(raises_sigill) {
  std::cout << "before the fault\n";
  ::raise(SIGILL);
}

RUNNER_CASE(aborts) {
  std::cout << "before the fault\n";
  std::abort();
}

// The assertion's text goes to standard error, into the case's capture.
RUNNER_CASE(fails_an_assertion) {
  std::cout << "before the fault\n";
  assert(1 + 1 == 3);
}

// An exception that leaves a function that must not throw ends the process
// through std::terminate, whose report is the only one.
namespace ending {
void throws() { throw std::runtime_error("escaped a function that must not throw"); }
void must_not_throw() noexcept { throws(); }
}  // namespace ending

RUNNER_CASE(terminates) {
  std::cout << "before the end\n";
  ending::must_not_throw();
}

// A check on a thread the case started, where the runner cannot catch its
// failure: the process ends, saying so, after cleaning up what the case left.
RUNNER_CASE(checks_on_a_thread_it_started) {
  ending::leave_a_tool_and_a_home("checks_on_a_thread_it_started");
  std::thread worker([] { runner::check(1 + 1 == 3, "the worker's sum is wrong"); });
  worker.join();
}

// A check on a thread the case started, in code that catches everything: the
// failure cannot be swallowed there either.
RUNNER_CASE(checks_on_a_thread_that_catches_everything) {
  std::thread worker([] {
    try {
      runner::check_eq(1 + 1, 3, "the worker's sum");
    } catch (...) {
    }
  });
  worker.join();
}

// Checks outside any case, in the destructor of a static object, as
// MISUSE_CHECK_AT_EXIT names them: "soft", "hard" or "skip".
namespace {

struct ChecksAtExit {
  ~ChecksAtExit() {
    const char* kind = std::getenv("MISUSE_CHECK_AT_EXIT");
    if (kind == nullptr) return;
    if (std::strcmp(kind, "soft") == 0) runner::expect(false, "torn down too early");
    if (std::strcmp(kind, "hard") == 0) runner::check_eq(std::string("closed"), "open", "the log at exit");
    if (std::strcmp(kind, "skip") == 0) runner::skip("no log at exit");
  }
};

const ChecksAtExit checks_at_exit;

}  // namespace

// ---- end of the cases that end the process ----

// Output that passes the capture: a thread the case started (through
// std::cout without a flush, and C stdio), a raw write to descriptor 1 and a
// child process that inherits it.
RUNNER_CASE(prints_past_the_capture) {
  std::thread([] {
    std::cout << "past the capture: a thread's cout\n";
    std::printf("past the capture: a thread's printf\n");
  }).join();
  constexpr char raw[] = "past the capture: a raw write\n";
  runner::check(::write(STDOUT_FILENO, raw, sizeof raw - 1) == sizeof raw - 1, "the raw write failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::execlp("echo", "echo", "past the capture: a child process", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  runner::check(child > 0, "fork failed");
  int status = 0;
  runner::check(::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                "the child failed");
  std::cout << "captured\n";
}
