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
// Each check runs the callable in a child forked from the process, waits for
// it at most the time limit (30 s unless a DeathOptions says otherwise), and
// passes when the child exited with `code` (check_exits) or was ended by
// `signal` (check_killed_by) and, when a text is given, its standard error
// contains it. Otherwise the case fails at the check's line with
//   assertion `the callable exits with status 2` failed: <text>
//     but: <how the child ended: it returned, exited with another status,
//          was killed by a signal, or outlived the time limit and was killed>
//     stderr: "<the child's standard error, cut after 2048 bytes>"
// and its body ends (the expect_ forms only record it). The callable that
// returns does not die: that is a failure too ("but: the callable returned").
// An exception that escapes the callable ends the child with status 101 and
// its description on standard error.
//
// The child is the process as it was at the fork, with one thread: the
// calling one. It reports nothing for the run, removes none of its folders,
// ends none of its programs, and ends with _exit (so no static destructor or
// leak check runs in it, even after exit(); exit handlers registered before
// the fork do not run either, on the GNU C library). Its standard output is
// dropped and its standard error read by the check; the case's own captured
// output is unaffected. While other cases run on other threads, any lock
// those threads held at the fork stays held in the child for ever: only
// async-signal-safe work is guaranteed there. Memory allocation and stdio
// work in practice on the GNU C library; a lock of the program's own (a
// logger's, a registry's) that another case might hold does not.
//
// Under the thread sanitizer, which does not support forking a process that
// runs threads, the checks fail with a message that says so;
// death_checks_supported() tells beforehand.

#include <chrono>
#include <string_view>
#include <type_traits>

#include "runner/declare.hpp"

namespace runner {

// What an expected death may say beyond its code or signal.
struct DeathOptions {
  // A text the child's standard error must contain (none when empty).
  std::string_view stderr_contains{};
  // How long the child may run; it is killed (SIGKILL to its process group)
  // after that, and the check fails.
  std::chrono::milliseconds time_limit = std::chrono::seconds(30);
  // Added to the failure's first line, as a check's text is.
  std::string_view text{};
};

// False where expected deaths cannot run (under the thread sanitizer).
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
  check_death(ends_body, awaited, value, &call<F>,
              const_cast<void*>(static_cast<const volatile void*>(&callable)), options, where);
}

}  // namespace death_support

// Passes when `callable`, run in a forked child, exits with status `code`.
template <class F>
void check_exits(int code, F&& callable, std::string_view stderr_contains = {}, CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::exit_code, code, callable, death_support::with_stderr(stderr_contains), where);
}
template <class F>
void check_exits(int code, F&& callable, const DeathOptions& options, CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::exit_code, code, callable, options, where);
}

// Passes when `callable`, run in a forked child, is ended by `signal`.
template <class F>
void check_killed_by(int signal, F&& callable, std::string_view stderr_contains = {},
                     CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::signal, signal, callable, death_support::with_stderr(stderr_contains), where);
}
template <class F>
void check_killed_by(int signal, F&& callable, const DeathOptions& options, CallSite where = CallSite::here()) {
  death_support::check(true, death_support::Awaited::signal, signal, callable, options, where);
}

// The soft forms: the failure is recorded and the case goes on.
template <class F>
void expect_exits(int code, F&& callable, std::string_view stderr_contains = {}, CallSite where = CallSite::here()) {
  death_support::check(false, death_support::Awaited::exit_code, code, callable, death_support::with_stderr(stderr_contains),
                       where);
}
template <class F>
void expect_killed_by(int signal, F&& callable, std::string_view stderr_contains = {},
                      CallSite where = CallSite::here()) {
  death_support::check(false, death_support::Awaited::signal, signal, callable, death_support::with_stderr(stderr_contains),
                       where);
}

}  // namespace runner

#endif
