/*
 * Compares a value with the text written inline in a test's source. Both public overloads end in
 * one function, which on a difference either hands an edit of the source to the process's inline
 * records or fails the check with a diff and the accept command. While recording, a difference
 * fails only when the edit is refused.
 */
#include "runner/diagnostics/text_diff.hpp"
#include "runner/golden.hpp"
#include "runner/golden/command_text.hpp"
#include "runner/golden/inline_records.hpp"
#include "runner/golden/recorder.hpp"

namespace runner::golden {

namespace {

void check_inline_value(const std::string& actual, std::string_view expected, CallSite where) {
  // Inline values have no golden folders, hence no stale or pending files:
  // only GOLDEN_RECORD matters.
  const Result<bool, std::string> recording = recording_asked(Environment::process());
  // Tested before the values are compared, so a setting that cannot be read fails even a check
  // whose value matches.
  if (!recording) {
    runner::check(false, recording.error(), where);
    return;
  }
  if (actual == expected) return;
  const std::string value_at = "inline golden value at " + std::string(where.file) + ":" + std::to_string(where.line);
  if (*recording) {
    const InlineEdit edit{where.line, where.column, std::string(expected), actual};
    const std::string refusal = process_inline_records().add(where.file, edit);
    if (!refusal.empty()) runner::check(false, value_at + " cannot be rewritten: " + refusal, where);
    return;
  }
  runner::check(false,
                value_at + " differs from the value (- inline value, + value)\n" + difference(expected, actual) +
                    "to accept the value, run: " + accept_command(),
                where);
}

}  // namespace

void check_inline_text(std::string_view value, std::string_view expected, CallSite where) {
  check_inline_value(std::string(value), expected, where);
}

void check_inline_text(std::string_view value, std::string_view expected, const Store& normalising, CallSite where) {
  // Only the value is normalised, so the inline text has to be in normalised form already;
  // recording writes it that way.
  check_inline_value(normalising.normalised(value), expected, where);
}

}  // namespace runner::golden
