// The failure paths of the macro forms of the checks: the function forms'
// messages with the line that quotes the call.
#include "runner/expression_checks.hpp"

#include "runner/diagnostics/check_messages.hpp"
#include "runner/support/concat.hpp"

namespace runner::check_support {

namespace {

// The call as written: the macro's name and its argument list.
std::string call_as_written(const Written& written) { return concat({written.macro, "(", written.arguments, ")"}); }

// Fails the case with `message` at the call, as the check's mode says.
void settle_written(const Written& written, std::string message) {
  settle(written.mode == Mode::raise, std::move(message), written.where);
}

}  // namespace

void comparison_failed(const Written& written, Op op, std::string_view text, const std::string& left,
                       const std::string& right, std::optional<std::string_view> left_text,
                       std::optional<std::string_view> right_text) {
  settle_written(written, comparison_message(operator_text(op), text, left, right, left_text, right_text,
                                             call_as_written(written)));
}

void near_failed(const Written& written, std::string_view text, const std::string& left, const std::string& right,
                 const std::string& tolerance) {
  settle_written(written, near_message(text, left, right, tolerance, call_as_written(written)));
}

void contains_failed(const Written& written, std::string_view text, const std::string& left, const std::string& right) {
  settle_written(written, contains_message(text, left, right, call_as_written(written)));
}

void throws_failed(const Written& written, const std::type_info& expected, std::string_view text,
                   std::string_view but) {
  settle_written(written, throws_message(expected, text, but, call_as_written(written)));
}

void condition_failed(const Written& written) {
  settle_written(written, headed("assertion failed", {}, call_as_written(written)));
}

}  // namespace runner::check_support
