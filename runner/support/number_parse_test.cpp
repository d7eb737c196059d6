/*
 * Checks parse_unsigned against a table of texts and limits, then pins the exact wording
 * number_error_reason gives for the errors. Each row becomes a case of its own, whose body
 * compares the parser's whole result, value or error, in one step. The rows fix the grammar: at
 * most one plus sign, then ASCII digits, with leading zeros allowed and the limit itself still
 * accepted.
 */
#include "runner/support/number_parse.hpp"

#include <cstdint>
#include <ostream>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

struct NumberRow {
  const char* text;
  std::uint64_t max;
  // Either the parsed value or a NumberError, so one comparison serves rows that succeed and rows
  // that fail.
  ParsedNumber expected;
};

constexpr std::uint64_t u64 = UINT64_MAX;

// The last row fixes which error wins: the nines alone overflow 64 bits, yet the x after them must
// give InvalidDigit, so a parser can't stop at the first overflow. "-0" is refused although its
// value would fit.
RUNNER_TABLE_CASE(number_parse_reads_or_gives_reason, NumberRow,
                  {{"zero", {"0", u64, 0u}},
                   {"plus_sign", {"+4", u64, 4u}},
                   {"leading_zeros", {"007", u64, 7u}},
                   {"largest", {"18446744073709551615", u64, u64}},
                   {"one_past_largest", {"18446744073709551616", u64, NumberError::TooLarge}},
                   {"far_too_large", {"99999999999999999999999", u64, NumberError::TooLarge}},
                   {"at_the_limit", {"255", 255, 255u}},
                   {"above_the_limit", {"256", 255, NumberError::TooLarge}},
                   {"above_a_small_limit", {"7", 5, NumberError::TooLarge}},
                   {"empty", {"", u64, NumberError::Empty}},
                   {"sign_alone", {"+", u64, NumberError::InvalidDigit}},
                   {"minus_one", {"-1", u64, NumberError::InvalidDigit}},
                   {"minus_zero", {"-0", u64, NumberError::InvalidDigit}},
                   {"two_signs", {"++1", u64, NumberError::InvalidDigit}},
                   {"leading_space", {" 1", u64, NumberError::InvalidDigit}},
                   {"trailing_space", {"1 ", u64, NumberError::InvalidDigit}},
                   {"hex_prefix", {"0x10", u64, NumberError::InvalidDigit}},
                   {"digit_separator", {"1_000", u64, NumberError::InvalidDigit}},
                   {"arabic_indic_digit", {"\xD9\xA1", u64, NumberError::InvalidDigit}},
                   {"too_large_then_not_a_digit", {"99999999999999999999x", u64, NumberError::InvalidDigit}}}) {
  RUNNER_EXPECT_EQ(parse_unsigned(row.text, row.max), row.expected);
}

RUNNER_CASE(number_parse_reason_texts) {
  RUNNER_EXPECT_EQ(number_error_reason(NumberError::Empty), "cannot parse integer from empty string");
  RUNNER_EXPECT_EQ(number_error_reason(NumberError::InvalidDigit), "invalid digit found in string");
  RUNNER_EXPECT_EQ(number_error_reason(NumberError::TooLarge), "number too large to fit in target type");
}

}  // namespace
}  // namespace runner
