// The expected deaths of runner/death_checks.hpp: what the child's end is
// checked against, and the failure's message.
#include <signal.h>

#include <cstdlib>
#include <string>

#include "runner/checks.hpp"
#include "runner/death_checks.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/process/current_case.hpp"
#include "runner/process/forked_call.hpp"
#include "runner/process/rerun_call.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

#if defined(__SANITIZE_THREAD__)
// Runs a callable in a child process and judges how that child ended. check_death numbers the
// check within its case, chooses between a fork and a re-run of the case, and compares the child's
// end and standard error with what was awaited; a mismatch goes to settle_failed_check. The same
// function also runs inside a re-run, where the number decides which check is passed over and
// which one dies.
constexpr bool under_thread_sanitizer = true;
#elif defined(__has_feature)
constexpr bool under_thread_sanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool under_thread_sanitizer = false;
#endif

// The variable that chooses the way of the checks whose options leave it to
// the build: fork or rerun.
constexpr char kStyleVariable[] = "RUNNER_DEATH_STYLE";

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
  // Compares with the platform's own constants, so the names stay right where signal numbers
  // differ; a signal outside the table is shown by number alone.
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
    case ForkedCallEnd::Kind::returned: return "the callable returned: it did not die";
    case ForkedCallEnd::Kind::threw: return "an exception escaped the callable: it did not die";
    case ForkedCallEnd::Kind::exited: return "it exited with status " + std::to_string(end.value);
    case ForkedCallEnd::Kind::signalled: return "it was killed by " + death_signal_text(end.value);
    case ForkedCallEnd::Kind::timed_out:
      return concat({"it still ran after the time limit of ", std::to_string(limit.count()), " ms, and was killed"});
    case ForkedCallEnd::Kind::not_started: return "no child could be started: " + end.why;
  }
  // Each kind above returns; without a default case a compiler can warn when a new kind is not
  // handled.
  return "?";
}

std::string shown_text(std::string_view text, std::size_t total) {
  // The total is the caller's byte count, not the text's size: a total of 10000 shows the first
  // 2048 bytes and then "7952 more bytes".
  if (total <= kShownErrorBytes) return show_value(text);
  return concat(
      {show_value(text.substr(0, kShownErrorBytes)), " … (", std::to_string(total - kShownErrorBytes), " more bytes)"});
}

// The way a check goes, or why it cannot go.
struct ChosenStyle {
  DeathStyle style = DeathStyle::fork;
  std::string refusal;
};

ChosenStyle choose_style(DeathStyle asked) {
  // A style set in the options wins, and the variable is then not even read.
  if (asked != DeathStyle::automatic) return {asked, {}};
  const char* value = std::getenv(kStyleVariable);
  // A variable that is set but empty counts as unset.
  if (value == nullptr || *value == '\0') {
    return {under_thread_sanitizer ? DeathStyle::rerun : DeathStyle::fork, {}};
  }
  const std::string_view text(value);
  if (text == "fork") return {DeathStyle::fork, {}};
  if (text == "rerun") return {DeathStyle::rerun, {}};
  // The fork here is only a filler: callers must look at the refusal before the style.
  return {DeathStyle::fork, concat({kStyleVariable, " must be fork or rerun, not ", show_value(text)})};
}

std::string headed_message(std::string head, std::string_view text) {
  std::string message = concat({"assertion `", head, "` failed"});
  if (!text.empty()) append(message, {": ", text});
  return message;
}

}  // namespace

bool death_checks_supported() noexcept { return true; }

namespace death_support {

// Returns silently when the child died as awaited. Each failure, a refusal included, ends in
// settle_failed_check, which is handed ends_body.
void check_death(bool ends_body, Awaited awaited, int value, void (*call)(void*), void* callable,
                 const DeathOptions& options, CallSite where) {
  const SourcePosition position{where.file, where.line, where.column};
  // Counted in every process, so that a re-run finds the same check again.
  const std::size_t number = count_death_check();
  // The name must match as well, since another case run in this process numbers its own deaths
  // from 1 too. With an order for number 3, checks 1 and 2 return at once and check 3 runs its
  // callable in this process.
  if (const RerunOrder* order = rerun_order();
      order != nullptr && number != 0 && current_case_name() == order->case_name) {
    // This process is a re-run of the case for its order-th death: the
    // ones before it passed in the process that asked for the re-run.
    if (number < order->number) return;
    if (number == order->number) die_in_rerun(call, callable, *order);
  }
  // No child has run at this point, so the message has no stderr line.
  const auto refuse = [&](std::string_view why) {
    std::string message = headed_message("the callable " + awaited_end(awaited, value), options.text);
    append(message, {"\n  but: ", why});
    settle_failed_check(ends_body, std::move(message), position);
  };
  const ChosenStyle chosen = choose_style(options.style);
  if (!chosen.refusal.empty()) return refuse(chosen.refusal);
  // The automatic choice avoids the fork in such a build, so only options or a variable that ask
  // for it by name get here.
  if (chosen.style == DeathStyle::fork && under_thread_sanitizer) {
    return refuse(
        "expected deaths cannot run under the thread sanitizer, which does not support forking a process that "
        "runs threads");
  }
  // Number 0 means that this thread has no case name, so there is nothing by which a re-run could
  // find the check.
  if (chosen.style == DeathStyle::rerun && number == 0) {
    return refuse("a re-run of the test reaches an expected death only on the thread of its case's body");
  }
  // A fork can call the callable directly. A re-run is given only the case's name and the check's
  // number, and gets to the callable by running the body again.
  const ForkedCallEnd end = chosen.style == DeathStyle::fork
                                ? run_forked_call(call, callable, options.time_limit)
                                : run_rerun_call(current_case_name(), number, options.time_limit);
  // False when a re-run ended before it reached this check. A child that never started is counted
  // as begun, so that its own reason is reported below instead of a missed check.
  const bool began = end.began || end.kind == ForkedCallEnd::Kind::not_started;
  // Without began, a re-run that missed the check and ended with status 0 would pass a check that
  // awaits status 0. The kind is compared along with the value, so an exit with status 6 is not
  // taken for signal 6.
  const bool died_as_awaited =
      began && (awaited == Awaited::exit_code ? end.kind == ForkedCallEnd::Kind::exited && end.value == value
                                              : end.kind == ForkedCallEnd::Kind::signalled && end.value == value);
  // A plain substring search; an empty text accepts whatever the child wrote.
  const bool error_as_awaited =
      options.stderr_contains.empty() ||
      std::string_view(end.standard_error).find(options.stderr_contains) != std::string_view::npos;
  if (died_as_awaited && error_as_awaited) return;
  std::string message = headed_message("the callable " + awaited_end(awaited, value), options.text);
  // The headline already tells the awaited end, so this line is added only when a text was awaited
  // too.
  if (!options.stderr_contains.empty()) {
    append(message, {"\n  expected: ", awaited_end(awaited, value), ", its standard error containing ",
                     show_value(options.stderr_contains)});
  }
  // Tested first, because the end then describes the whole re-run and not the callable; the
  // re-run's standard output helps to show why the check was missed.
  if (!began) {
    append(message, {"\n  but: the re-run of the case did not reach this check (expected death ",
                     std::to_string(number), " of its body): ", how_it_ended(end, options.time_limit),
                     "\n  re-run output: ", shown_text(end.standard_output, end.output_bytes)});
  } else if (died_as_awaited) {
    // The end was right, so only the missing text can have brought the check here.
    append(message, {"\n  but: its standard error does not contain ", show_value(options.stderr_contains)});
  } else {
    append(message, {"\n  but: ", how_it_ended(end, options.time_limit)});
  }
  append(message, {"\n  stderr: ", shown_text(end.standard_error, end.error_bytes)});
  settle_failed_check(ends_body, std::move(message), position);
}

}  // namespace death_support

}  // namespace runner
