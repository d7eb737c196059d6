/*
 * Reads an integer out of text in two steps: trim_white_space cuts the ends, then parse_int32
 * takes what is left and accepts no white space itself. A failed parse carries a kind, which
 * describe_int_error puts into words.
 */
#include "exit_code_text.hpp"

#include <limits>

#include "utf8.hpp"

namespace golden {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Where the first character that is not white space starts, and where the
  // last one ends.
  std::size_t begin = text.size();
  std::size_t end = text.size();
  // Walks forward by whole characters, since white space may take several bytes. For " 42\n" begin
  // becomes 1 and end 3; text of white space alone leaves both at the size, which gives an empty
  // view.
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step(text, pos);
    if (!is_white_space(step.code_point)) {
      if (begin == text.size()) begin = pos;
      end = pos + step.length;
    }
    pos += step.length;
  }
  return text.substr(begin, end - begin);
}

ParsedInt parse_int32(std::string_view text) {
  if (text.empty()) return {std::nullopt, IntErrorKind::Empty};
  bool negative = false;
  std::string_view digits = text;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return {std::nullopt, IntErrorKind::InvalidDigit};
  // Checking all characters before adding any up makes "99999999999x" an InvalidDigit rather than
  // an overflow.
  for (char c : digits) {
    if (c < '0' || c > '9') return {std::nullopt, IntErrorKind::InvalidDigit};
  }
  // Accumulate towards the sign so that the most negative value fits.
  std::int64_t value = 0;
  for (char c : digits) {
    // The range checks after each digit keep value within 32 bits, so the next multiplication by
    // ten cannot overflow 64 bits.
    value = value * 10 + (negative ? -(c - '0') : (c - '0'));
    if (value > std::numeric_limits<std::int32_t>::max()) return {std::nullopt, IntErrorKind::PosOverflow};
    if (value < std::numeric_limits<std::int32_t>::min()) return {std::nullopt, IntErrorKind::NegOverflow};
  }
  // Success also carries the kind Empty, so callers must test value before they look at error.
  return {static_cast<std::int32_t>(value), IntErrorKind::Empty};
}

std::string describe_int_error(IntErrorKind kind) {
  switch (kind) {
    case IntErrorKind::Empty: return "integer parse error (Empty)";
    case IntErrorKind::InvalidDigit: return "integer parse error (InvalidDigit)";
    case IntErrorKind::PosOverflow: return "integer parse error (PosOverflow)";
    case IntErrorKind::NegOverflow: return "integer parse error (NegOverflow)";
  }
  return "integer parse error";
}

}  // namespace golden
