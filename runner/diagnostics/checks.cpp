// The failure paths of the function forms of the checks of runner/checks.hpp,
// and the outcomes the exception checks describe.
#include <exception>

#include "runner/case_failure.hpp"
#include "runner/checks.hpp"
#include "runner/diagnostics/check_messages.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/support/concat.hpp"

namespace runner::check_support {

std::string_view operator_text(Op op) {
  switch (op) {
    case Op::eq: return "==";
    case Op::ne: return "!=";
    case Op::lt: return "<";
    case Op::le: return "<=";
    case Op::gt: return ">";
    case Op::ge: return ">=";
  }
  return "?";
}

namespace {

// Fails the case with `message` at `where`, as the check's mode says.
void settle_in(Mode mode, std::string message, const CallSite& where) {
  settle(mode == Mode::raise, std::move(message), where);
}

}  // namespace

void comparison_failed(Mode mode, Op op, std::string_view text, const std::string& left, const std::string& right,
                       std::optional<std::string_view> left_text, std::optional<std::string_view> right_text,
                       const CallSite& where) {
  settle_in(mode, comparison_message(operator_text(op), text, left, right, left_text, right_text, {}), where);
}

void near_failed(Mode mode, std::string_view text, const std::string& left, const std::string& right,
                 const std::string& tolerance, const CallSite& where) {
  settle_in(mode, near_message(text, left, right, tolerance, {}), where);
}

void contains_failed(Mode mode, std::string_view text, const std::string& left, const std::string& right,
                     const CallSite& where) {
  settle_in(mode, contains_message(text, left, right, {}), where);
}

void throws_failed(Mode mode, const std::type_info& expected, std::string_view text, std::string_view but,
                   const CallSite& where) {
  settle_in(mode, throws_message(expected, text, but, {}), where);
}

void condition_failed(Mode mode, std::string_view message, const CallSite& where) {
  settle_in(mode, std::string(message), where);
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
