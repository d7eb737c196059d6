/*
 * Turns decimal text into a bounded number in two passes, characters first and arithmetic second,
 * and words the failures.
 */
#include "runner/support/number_parse.hpp"

namespace runner {

std::string_view number_error_reason(NumberError error) {
  switch (error) {
    case NumberError::Empty: return "cannot parse integer from empty string";
    case NumberError::InvalidDigit: return "invalid digit found in string";
    case NumberError::TooLarge: return "number too large to fit in target type";
  }
  return "invalid digit found in string";
}

ParsedNumber parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) return NumberError::Empty;
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // A lone "+" is InvalidDigit, not Empty.
  if (digits.empty()) return NumberError::InvalidDigit;
  for (char c : digits) {
    if (c < '0' || c > '9') return NumberError::InvalidDigit;
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps; `digit > max` guards the subtraction. With max
    // 255 and value 25, digit 5 passes (25 > 25 is false) and 6 fails (25 > 24).
    if (digit > max || value > (max - digit) / 10) return NumberError::TooLarge;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace runner
