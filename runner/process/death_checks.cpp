// The expected deaths of runner/death_checks.hpp: what the child's end is
// checked against, and the failure's message.
#include <signal.h>

#include <string>

#include "runner/checks.hpp"
#include "runner/death_checks.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/process/forked_call.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool under_thread_sanitizer = true;
#elif defined(__has_feature)
constexpr bool under_thread_sanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool under_thread_sanitizer = false;
#endif

// How much of the child's standard error a failure shows.
constexpr std::size_t kShownErrorBytes = 2048;

std::string death_signal_text(int signal) {
  struct Named {
    int number;
    const char* name;
  };
  static constexpr Named names[] = {
      {SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},
      {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
      {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGTRAP, "SIGTRAP"},
  };
  for (const Named& named : names) {
    if (named.number == signal) return concat({named.name, " (", std::to_string(signal), ")"});
  }
  return "signal " + std::to_string(signal);
}

// "exits with status 2", "is killed by SIGABRT (6)".
std::string awaited_end(death_support::Awaited awaited, int value) {
  return awaited == death_support::Awaited::exit_code ? "exits with status " + std::to_string(value)
                                                      : "is killed by " + death_signal_text(value);
}

std::string how_it_ended(const ForkedCallEnd& end, std::chrono::milliseconds limit) {
  switch (end.kind) {
    case ForkedCallEnd::Kind::returned:
      return "the callable returned: it did not die";
    case ForkedCallEnd::Kind::threw:
      return "an exception escaped the callable: it did not die";
    case ForkedCallEnd::Kind::exited:
      return "it exited with status " + std::to_string(end.value);
    case ForkedCallEnd::Kind::signalled:
      return "it was killed by " + death_signal_text(end.value);
    case ForkedCallEnd::Kind::timed_out:
      return concat({"it still ran after the time limit of ", std::to_string(limit.count()), " ms, and was killed"});
    case ForkedCallEnd::Kind::not_started:
      return "no child could be started: " + end.why;
  }
  return "?";
}

std::string shown_error(const ForkedCallEnd& end) {
  if (end.error_bytes <= kShownErrorBytes) return show_value(std::string_view(end.standard_error));
  return concat({show_value(std::string_view(end.standard_error).substr(0, kShownErrorBytes)), " … (",
                 std::to_string(end.error_bytes - kShownErrorBytes), " more bytes)"});
}

std::string headed_message(std::string head, std::string_view text) {
  std::string message = concat({"assertion `", head, "` failed"});
  if (!text.empty()) append(message, {": ", text});
  return message;
}

}  // namespace

bool death_checks_supported() noexcept { return !under_thread_sanitizer; }

namespace death_support {

void check_death(bool ends_body, Awaited awaited, int value, void (*call)(void*), void* callable,
                 const DeathOptions& options, CallSite where) {
  const SourcePosition position{where.file, where.line, where.column};
  if (under_thread_sanitizer) {
    std::string message = headed_message("the callable " + awaited_end(awaited, value), options.text);
    append(message, {"\n  but: expected deaths cannot run under the thread sanitizer, which does not support "
                     "forking a process that runs threads"});
    settle_failed_check(ends_body, std::move(message), position);
    return;
  }
  const ForkedCallEnd end = run_forked_call(call, callable, options.time_limit);
  const bool died_as_awaited =
      awaited == Awaited::exit_code ? end.kind == ForkedCallEnd::Kind::exited && end.value == value
                                    : end.kind == ForkedCallEnd::Kind::signalled && end.value == value;
  const bool error_as_awaited = options.stderr_contains.empty() ||
                                std::string_view(end.standard_error).find(options.stderr_contains) != std::string_view::npos;
  if (died_as_awaited && error_as_awaited) return;
  std::string message = headed_message("the callable " + awaited_end(awaited, value), options.text);
  if (!options.stderr_contains.empty()) {
    append(message, {"\n  expected: ", awaited_end(awaited, value), ", its standard error containing ",
                     show_value(options.stderr_contains)});
  }
  if (died_as_awaited) {
    append(message, {"\n  but: its standard error does not contain ", show_value(options.stderr_contains)});
  } else {
    append(message, {"\n  but: ", how_it_ended(end, options.time_limit)});
  }
  append(message, {"\n  stderr: ", shown_error(end)});
  settle_failed_check(ends_body, std::move(message), position);
}

}  // namespace death_support

}  // namespace runner
