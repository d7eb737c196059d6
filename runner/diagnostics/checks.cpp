// The failure paths of the checks of runner/checks.hpp: the messages, and
// ending the case or recording the failure for its end.
#include <exception>

#include "runner/case_failure.hpp"
#include "runner/checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/diagnostics/demangle.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/diagnostics/text_diff.hpp"
#include "runner/support/concat.hpp"

namespace runner::check_support {

namespace {

std::string_view operator_text(Op op) {
  switch (op) {
    case Op::eq:
      return "==";
    case Op::ne:
      return "!=";
    case Op::lt:
      return "<";
    case Op::le:
      return "<=";
    case Op::gt:
      return ">";
    case Op::ge:
      return ">=";
  }
  return "?";
}

// The first line of a check's message: `head`, then ": " and `text` when a
// text was given; then, for a check written as a macro, the line that
// quotes its call.
std::string headed(std::string_view head, std::string_view text, const Written* written) {
  std::string message(head);
  if (!text.empty()) {
    message += ": ";
    message += text;
  }
  if (written != nullptr) append(message, {"\n  expression: ", written->macro, "(", written->arguments, ")"});
  return message;
}

// Fails the case with `message` at `where`, and ends its body unless the
// check only records.
void settle(Mode mode, std::string message, const CallSite& where) {
  settle_failed_check(mode == Mode::raise, std::move(message), SourcePosition{where.file, where.line, where.column});
}

// Two texts of which at least one spans lines.
bool spans_lines(std::string_view left, std::string_view right) {
  return left.find('\n') != std::string_view::npos || right.find('\n') != std::string_view::npos;
}

std::string comparison_message(Op op, std::string_view text, const std::string& left, const std::string& right,
                               std::optional<std::string_view> left_text, std::optional<std::string_view> right_text,
                               const Written* written) {
  std::string message = headed(concat({"assertion `left ", operator_text(op), " right` failed"}), text, written);
  append(message, {"\n  left: ", left, "\n right: ", right});
  if (op == Op::eq && left_text && right_text && spans_lines(*left_text, *right_text) &&
      counts_as_text(*left_text) && counts_as_text(*right_text)) {
    std::string diff = line_diff(*right_text, *left_text);
    if (!diff.empty() && diff.back() == '\n') diff.pop_back();
    append(message, {"\n", diff});
  }
  return message;
}

std::string near_message(std::string_view text, const std::string& left, const std::string& right,
                         const std::string& tolerance, const Written* written) {
  std::string message = headed("assertion `|left - right| <= tolerance` failed", text, written);
  append(message, {"\n  left: ", left, "\n right: ", right, "\n  tolerance: ", tolerance});
  return message;
}

std::string contains_message(std::string_view text, const std::string& left, const std::string& right,
                             const Written* written) {
  std::string message = headed("assertion `left contains right` failed", text, written);
  append(message, {"\n  left: ", left, "\n right: ", right});
  return message;
}

std::string throws_message(const std::type_info& expected, std::string_view text, std::string_view but,
                           const Written* written) {
  std::string message = headed(concat({"expected an exception of type ", demangle(expected.name())}), text, written);
  append(message, {"\n  but: ", but});
  return message;
}

}  // namespace

void comparison_failed(Mode mode, Op op, std::string_view text, const std::string& left, const std::string& right,
                       std::optional<std::string_view> left_text, std::optional<std::string_view> right_text,
                       const CallSite& where) {
  settle(mode, comparison_message(op, text, left, right, left_text, right_text, nullptr), where);
}

void near_failed(Mode mode, std::string_view text, const std::string& left, const std::string& right,
                 const std::string& tolerance, const CallSite& where) {
  settle(mode, near_message(text, left, right, tolerance, nullptr), where);
}

void contains_failed(Mode mode, std::string_view text, const std::string& left, const std::string& right,
                     const CallSite& where) {
  settle(mode, contains_message(text, left, right, nullptr), where);
}

void throws_failed(Mode mode, const std::type_info& expected, std::string_view text, std::string_view but,
                   const CallSite& where) {
  settle(mode, throws_message(expected, text, but, nullptr), where);
}

void condition_failed(Mode mode, std::string_view message, const CallSite& where) {
  settle(mode, std::string(message), where);
}

void comparison_failed(const Written& written, Op op, std::string_view text, const std::string& left,
                       const std::string& right, std::optional<std::string_view> left_text,
                       std::optional<std::string_view> right_text) {
  settle(written.mode, comparison_message(op, text, left, right, left_text, right_text, &written), written.where);
}

void near_failed(const Written& written, std::string_view text, const std::string& left, const std::string& right,
                 const std::string& tolerance) {
  settle(written.mode, near_message(text, left, right, tolerance, &written), written.where);
}

void contains_failed(const Written& written, std::string_view text, const std::string& left,
                     const std::string& right) {
  settle(written.mode, contains_message(text, left, right, &written), written.where);
}

void throws_failed(const Written& written, const std::type_info& expected, std::string_view text,
                   std::string_view but) {
  settle(written.mode, throws_message(expected, text, but, &written), written.where);
}

void condition_failed(const Written& written) {
  settle(written.mode, headed("assertion failed", {}, &written), written.where);
}

std::string message_outcome(const char* what, std::string_view part) {
  const std::string_view message = what == nullptr ? std::string_view() : std::string_view(what);
  if (message.find(part) != std::string_view::npos) return {};
  return concat({"the message does not contain ", show_value(part), ": ", message});
}

std::string other_exception_outcome() {
  std::string outcome;
  try {
    throw;
  } catch (const CaseFailure&) {
    // A check failed in the callable: its failure goes on ending the body.
    throw;
  } catch (const std::exception& exception) {
    outcome = "threw " + current_exception_type_name();
    // A null what() gives no text; the type alone is said.
    if (exception.what() != nullptr) {
      outcome += ": ";
      outcome += exception.what();
    }
  } catch (...) {
    outcome = "threw " + current_exception_type_name();
  }
  return outcome;
}

}  // namespace runner::check_support
