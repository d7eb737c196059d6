#include "tests/golden_kivo/exit_code_text.hpp"

#include <limits>

namespace golden {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The code point of the well-formed sequence text[pos, pos + length).
char32_t decode(std::string_view text, std::size_t pos, std::size_t length) {
  auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[pos + i])); };
  if (length == 1) return byte(0);
  char32_t c = byte(0) & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

std::size_t sequence_length(std::string_view text, std::size_t pos) {
  std::size_t length = 1;
  while (pos + length < text.size() && is_continuation(text[pos + length])) ++length;
  return length;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = sequence_length(text, begin);
    if (!is_white_space(decode(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(text[start])) --start;
    if (!is_white_space(decode(text, start, end - start))) break;
    end = start;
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
  for (char c : digits) {
    if (c < '0' || c > '9') return {std::nullopt, IntErrorKind::InvalidDigit};
  }
  // Accumulate towards the sign so that the most negative value fits.
  std::int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (negative ? -(c - '0') : (c - '0'));
    if (value > std::numeric_limits<std::int32_t>::max()) return {std::nullopt, IntErrorKind::PosOverflow};
    if (value < std::numeric_limits<std::int32_t>::min()) return {std::nullopt, IntErrorKind::NegOverflow};
  }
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
