// The messages of failed checks, and ending the case or recording the
// failure for its end.
#include "runner/diagnostics/check_messages.hpp"

#include "runner/diagnostics/demangle.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/diagnostics/text_diff.hpp"
#include "runner/support/concat.hpp"

namespace runner::check_support {

namespace {

// Two texts of which at least one spans lines.
bool spans_lines(std::string_view left, std::string_view right) {
  return left.find('\n') != std::string_view::npos || right.find('\n') != std::string_view::npos;
}

}  // namespace

// For example, head "assertion `left == right` failed" with text "sizes differ" gives "assertion
// `left == right` failed: sizes differ". No line break is added at the end, so callers start their
// own lines with one.
std::string headed(std::string_view head, std::string_view text, std::string_view expression) {
  std::string message(head);
  if (!text.empty()) {
    message += ": ";
    message += text;
  }
  if (!expression.empty()) append(message, {"\n  expression: ", expression});
  return message;
}

void settle(bool raise, std::string message, const CallSite& where) {
  settle_failed_check(raise, std::move(message), where);
}

// `left` and `right` are the operands as printed; `left_text` and `right_text` are given when the
// operands can be diffed as text.
std::string comparison_message(std::string_view operator_text, std::string_view text, const std::string& left,
                               const std::string& right, std::optional<std::string_view> left_text,
                               std::optional<std::string_view> right_text, std::string_view expression) {
  // headed copies the concatenated head into `message`, so the temporary may end with this
  // statement.
  std::string message = headed(concat({"assertion `left ", operator_text, " right` failed"}), text, expression);
  append(message, {"\n  left: ", left, "\n right: ", right});
  // A diff is added only for a failed equality of two texts, when at least one has a line break
  // and both pass counts_as_text. Other comparisons show just the two values.
  if (operator_text == "==" && left_text && right_text && spans_lines(*left_text, *right_text) &&
      counts_as_text(*left_text) && counts_as_text(*right_text)) {
    // The right text is passed first and the left second, the reverse of this function's own
    // parameters.
    std::string diff = line_diff(*right_text, *left_text);
    // One trailing line break is dropped so the message does not end in one. The empty test must
    // come first, as back() on an empty string is undefined.
    if (!diff.empty() && diff.back() == '\n') diff.pop_back();
    append(message, {"\n", diff});
  }
  return message;
}

std::string near_message(std::string_view text, const std::string& left, const std::string& right,
                         const std::string& tolerance, std::string_view expression) {
  std::string message = headed("assertion `|left - right| <= tolerance` failed", text, expression);
  append(message, {"\n  left: ", left, "\n right: ", right, "\n  tolerance: ", tolerance});
  return message;
}

std::string contains_message(std::string_view text, const std::string& left, const std::string& right,
                             std::string_view expression) {
  std::string message = headed("assertion `left contains right` failed", text, expression);
  append(message, {"\n  left: ", left, "\n right: ", right});
  return message;
}

std::string throws_message(const std::type_info& expected, std::string_view text, std::string_view but,
                           std::string_view expression) {
  // type_info::name() may give a mangled name, hence the demangling.
  std::string message = headed(concat({"expected an exception of type ", demangle(expected.name())}), text, expression);
  append(message, {"\n  but: ", but});
  return message;
}

}  // namespace runner::check_support
