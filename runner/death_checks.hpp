#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Expected deaths: checks that a piece of code ends its process.
//
//   #include <csignal>
//   #include "runner/death_checks.hpp"
//
//   RUNNER_CASE(refuses_a_negative_size) {
//     runner::check_exits(2, [] { parse_arguments({"--size", "-1"}); }, "size must be positive");
//     runner::check_killed_by(SIGABRT, [] { corrupt_and_free(); }, "double free");
//   }
//
// Each check runs the callable in a child process, waits for it at most
// the time limit (30 s unless a DeathOptions says otherwise), and passes
// when the child exited with `code` (check_exits) or was ended by `signal`
// (check_killed_by) and, when a text is given, its standard error contains
// it. Otherwise the case fails at the check's line with
//   assertion `the callable exits with status 2` failed: <text>
//     but: <how the child ended: it returned, exited with another status,
//          was killed by a signal, or outlived the time limit and was killed>
//     stderr: "<the child's standard error, cut after 2048 bytes>"
// and its body ends (the expect_ forms only record it). The callable that
// returns does not die: that is a failure too ("but: the callable returned").
// An exception that escapes the callable ends the child with status 101 and
// its description on standard error.
//
// The child comes about in one of two ways (DeathStyle):
//
// fork (the default): a child forked from the process, with one thread: the
// calling one. While other cases run on other threads, any lock those
// threads held at the fork stays held in the child for ever: only
// async-signal-safe work is guaranteed there. Memory allocation and stdio
// work in practice on the GNU C library; a lock of the program's own (a
// logger's, a registry's) that another case might hold does not.
//
// rerun (the default under the thread sanitizer, which does not support
// forking a process that runs threads): the test executable is started
// again (/proc/self/exe) with the arguments
//   --exact --include-ignored --test-threads 1 --no-capture <case's full name>
// and the variable RUNNER_DEATH_RERUN="<n>:3:4:<case's full name>", where n
// counts the expected deaths the case's body reached, this one included.
// The re-run runs the case's body from its start: the n-1 checks before this
// one pass there without running their callables (they ran in the first
// process), and the n-th runs its callable and dies. So the body before the
// check must do the same again and reach the same check: what it makes (a
// temporary folder's name, a process id) differs in the re-run, and what it
// leaves (files, folders) stays there, as the re-run ends without clean-up.
// A main() of its own must hand its arguments to runner::run_declared_cases
// unchanged. The check must be called on the case's own thread, and the
// time limit counts the re-run's start and body too. The variables of the
// build system's test protocol (shards, filters, marker and report files)
// are left out of the re-run's environment. A re-run that ends (or outlives
// the time limit) before it reaches the check fails it with "but: the re-run
// of the case did not reach this check" and shows the re-run's output.
//
// The variable RUNNER_DEATH_STYLE (fork or rerun) chooses the way of every
// check whose options leave it to the build; DeathOptions::style chooses it
// for one check. Forking stays refused under the thread sanitizer.
//
// Either way, the child reports nothing for the run, removes none of its
// folders, ends none of its programs, and ends with _exit (so no static
// destructor or leak check runs in it, even after exit(); exit handlers
// registered before do not run either, on the GNU C library). Its standard
// output is dropped and its standard error read by the check; the case's own
// captured output is unaffected.

#include <chrono>
#include <string_view>
#include <type_traits>

#include "runner/declare.hpp"

namespace runner {

// How the child of an expected death comes about (see above): automatic is
// RUNNER_DEATH_STYLE's choice when it is set, else rerun under the thread
// sanitizer and fork elsewhere.
enum class DeathStyle { automatic, fork, rerun };

// What an expected death may say beyond its code or signal.
struct DeathOptions {
  // A text the child's standard error must contain (none when empty).
  std::string_view stderr_contains{};
  // How long the child may run; it is killed (SIGKILL to its process group)
  // after that, and the check fails.
  std::chrono::milliseconds time_limit = std::chrono::seconds(30);
  // Added to the failure's first line, as a check's text is.
  std::string_view text{};
  // How the child comes about.
  DeathStyle style = DeathStyle::automatic;
};

// Whether expected deaths with the default style can run in this build:
// always, now that the thread sanitizer's builds re-run the test instead of
// forking. Kept for the programs that asked before.
bool death_checks_supported() noexcept;

namespace death_support {

// The library's side of the expected deaths; not for direct use.
enum class Awaited { exit_code, signal };

void check_death(bool ends_body, Awaited awaited, int value, void (*call)(void*), void* callable,
                 const DeathOptions& options, CallSite where);

inline DeathOptions with_stderr(std::string_view part) {
  DeathOptions options;
  options.stderr_contains = part;
  return options;
}

template <class F>
void call(void* callable) {
  (*static_cast<std::remove_reference_t<F>*>(callable))();
}

template <class F>
void check(bool ends_body, Awaited awaited, int value, F& callable, const DeathOptions& options, CallSite where) {
  check_death(ends_body, awaited, value, &call<F>, const_cast<void*>(static_cast<const volatile void*>(&callable)),
              options, where);
}

}  // namespace death_support

// Passes when `callable`, run in a child, exits with status `code`.
template <class F>
void check_exits(int code, F&& callable, std::string_view stderr_contains = {}, CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::exit_code, code, callable,
                       death_support::with_stderr(stderr_contains), where);
}
template <class F>
void check_exits(int code, F&& callable, const DeathOptions& options, CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::exit_code, code, callable, options, where);
}

// Passes when `callable`, run in a child, is ended by `signal`.
template <class F>
void check_killed_by(int signal, F&& callable, std::string_view stderr_contains = {},
                     CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::signal, signal, callable,
                       death_support::with_stderr(stderr_contains), where);
}
template <class F>
void check_killed_by(int signal, F&& callable, const DeathOptions& options, CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::signal, signal, callable, options, where);
}

// The soft forms: the failure is recorded and the case goes on.
template <class F>
void expect_exits(int code, F&& callable, std::string_view stderr_contains = {}, CallSite where = CallSite::here()) {
  death_support::check(false, death_support::Awaited::exit_code, code, callable,
                       death_support::with_stderr(stderr_contains), where);
}
template <class F>
void expect_killed_by(int signal, F&& callable, std::string_view stderr_contains = {},
                      CallSite where = CallSite::here()) {
  death_support::check(false, death_support::Awaited::signal, signal, callable,
                       death_support::with_stderr(stderr_contains), where);
}
template <class F>
void expect_exits(int code, F&& callable, const DeathOptions& options, CallSite where = CallSite::here()) {
  death_support::check(false, death_support::Awaited::exit_code, code, callable, options, where);
}
template <class F>
void expect_killed_by(int signal, F&& callable, const DeathOptions& options, CallSite where = CallSite::here()) {
  death_support::check(false, death_support::Awaited::signal, signal, callable, options, where);
}

}  // namespace runner

#endif
