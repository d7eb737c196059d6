/*
 * Writes commands as text that a POSIX shell can read back, and turns failed runs into check
 * failures that quote that text. Single words are quoted first, lines are joined from them, and
 * both the accept command and the messages are built on such lines. A run's result passes through
 * one function that reports a failed start, a timeout or a stream error at the caller's place.
 */
#include "runner/golden/command_text.hpp"

#include "runner/golden.hpp"
#include "runner/golden/program_run.hpp"
#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

// Lists what may stay bare, so a character outside the list, such as a byte of a non-ASCII letter,
// leads to quotes.
bool plain_shell_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

// "2 s" for whole seconds, else "1500 ms".
std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

}  // namespace

std::string shell_quoted(std::string_view word) {
  // An empty word is not plain: left bare it would vanish from the line, so it becomes ''.
  bool plain = !word.empty();
  for (char c : word) plain = plain && plain_shell_character(c);
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // A single-quoted stretch cannot hold a single quote, so it is closed, an escaped quote
      // follows and a new stretch opens.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string shell_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    // An empty word is quoted as '', so the line is empty only before the first word.
    if (!line.empty()) line += ' ';
    line += shell_quoted(word);
  }
  return line;
}

std::string accept_command() { return "GOLDEN_RECORD=1 " + shell_line(own_command_line()); }

std::string shell_words(const Command& command) {
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.arguments.begin(), command.arguments.end());
  return decode_utf8_lossy(shell_line(words));
}

// Fails as a check does (check(false, ...)), so that in tear-down while an
// exception unwinds the failure is recorded and what the program gave returned.
Outcome outcome_or_fail(const Command& command, Result<Outcome, RunError> result, CallSite where) {
  if (!result) {
    const RunError& error = result.error();
    if (error.in_working_dir) {
      check(false,
            "could not enter the working folder " + decode_utf8_lossy(shell_quoted(command.working_dir.native())) +
                " to run " + shell_words(command) + ": " + error.error.text(),
            where);
    } else {
      check(false, "could not run " + shell_words(command) + ": " + error.error.text(), where);
    }
    return {};
  }
  Outcome& output = *result;
  if (output.timed_out) {
    // When check returns, the stream errors below are still reported and the output gathered so
    // far is still handed back.
    check(false,
          shell_words(command) + " did not end within its time limit of " + limit_text(command.time_limit) +
              "; its process group was ended",
          where);
  }
  for (const auto& [stream, error] :
       {std::pair{"standard output", output.stdout_error}, std::pair{"standard error", output.stderr_error}}) {
    if (error != 0) {
      check(
          false,
          std::string("could not read the ") + stream + " of " + shell_words(command) + ": " + describe_os_error(error),
          where);
    }
  }
  // `output` is a reference into `result`, so without the move the outcome would be copied.
  return std::move(output);
}

Outcome run_or_fail(const Command& command, CallSite where) { return outcome_or_fail(command, run(command), where); }

}  // namespace runner::golden
