#pragma once

// The messages of failed checks, shared by the function forms of the checks
// and by their macro forms (which add the line that quotes the call).
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runner/declare.hpp"

namespace runner::check_support {

// The first line of a check's message: `head`, then ": " and `text` when a
// text was given; then, when `expression` is not empty, the line that quotes it.
std::string headed(std::string_view head, std::string_view text, std::string_view expression);

// Fails the case with `message` at `where`, and ends its body when `raise`
// (else the check only records).
void settle(bool raise, std::string message, const CallSite& where);

// The messages of the comparison, tolerance, containment and exception checks;
// `operator_text` is the comparison's ("==", "<", ...), `expression` as for headed.
std::string comparison_message(std::string_view operator_text, std::string_view text, const std::string& left,
                               const std::string& right, std::optional<std::string_view> left_text,
                               std::optional<std::string_view> right_text, std::string_view expression);
std::string near_message(std::string_view text, const std::string& left, const std::string& right,
                         const std::string& tolerance, std::string_view expression);
std::string contains_message(std::string_view text, const std::string& left, const std::string& right,
                             std::string_view expression);
std::string throws_message(const std::type_info& expected, std::string_view text, std::string_view but,
                           std::string_view expression);

}  // namespace runner::check_support
