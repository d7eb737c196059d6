// The number rule on arbitrary text and maxima: a text is accepted exactly
// when it is an optional "+" and digits whose value is within the maximum,
// the value read is the one the digits spell (it prints back as them, less
// the sign and leading zeros), and each failure has its kind and fixed
// reason.
//
// Input: eight bytes of little-endian maximum, then the text. The text is
// also read against the 64-bit and machine-word maxima that the runner uses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/reference_number.hpp"
#include "runner/support/number_parse.hpp"

using fuzz::NumberVerdict;
using fuzz::require;
using runner::NumberError;

namespace {

NumberVerdict verdict_of(const runner::ParsedNumber& parsed) {
  if (!parsed.error) return NumberVerdict::Accepted;
  switch (*parsed.error) {
    case NumberError::Empty: return NumberVerdict::Empty;
    case NumberError::InvalidDigit: return NumberVerdict::InvalidDigit;
    case NumberError::TooLarge: return NumberVerdict::TooLarge;
  }
  return NumberVerdict::Empty;
}

std::string_view expected_reason(NumberVerdict verdict) {
  switch (verdict) {
    case NumberVerdict::Empty: return "cannot parse integer from empty string";
    case NumberVerdict::InvalidDigit: return "invalid digit found in string";
    default: return "number too large to fit in target type";
  }
}

void check(std::string_view text, std::uint64_t max) {
  const auto parsed = runner::parse_unsigned(text, max);
  const fuzz::NumberReading expected = fuzz::read_number(text, max);
  require(verdict_of(parsed) == expected.verdict, "accepted or rejected unlike the number rule");
  if (!parsed.error) {
    require(parsed.value == expected.value && parsed.value <= max, "wrong value");
    // The value prints back as the digits without sign and leading zeros.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    require(std::to_string(parsed.value) == digits, "value does not print back as its digits");
  } else {
    require(runner::number_error_reason(*parsed.error) == expected_reason(expected.verdict), "wrong reason");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t max = 0;
  for (std::size_t i = 0; i < 8; ++i) max |= static_cast<std::uint64_t>(data[i]) << (8 * i);
  const std::string_view text(reinterpret_cast<const char*>(data) + 8, size - 8);
  check(text, max);
  check(text, UINT64_MAX);
  check(text, SIZE_MAX);
  return 0;
}
