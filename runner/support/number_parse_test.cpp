#include "runner/support/number_parse.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace runner {
namespace {

struct NumberRow {
  const char* text;
  std::uint64_t max;
  ParsedNumber expected;
};

void PrintTo(const NumberRow& row, std::ostream* out) { *out << "'" << row.text << "' max " << row.max; }

class NumberParseTest : public ::testing::TestWithParam<NumberRow> {};

TEST_P(NumberParseTest, ReadsOrGivesReason) {
  EXPECT_EQ(parse_unsigned(GetParam().text, GetParam().max), GetParam().expected) << "text: '" << GetParam().text << "'";
}

constexpr std::uint64_t u64 = UINT64_MAX;

INSTANTIATE_TEST_SUITE_P(
    Rows, NumberParseTest,
    ::testing::Values(NumberRow{"0", u64, 0u}, NumberRow{"+4", u64, 4u}, NumberRow{"007", u64, 7u},
                      NumberRow{"18446744073709551615", u64, u64},
                      NumberRow{"18446744073709551616", u64, NumberError::TooLarge},
                      NumberRow{"99999999999999999999999", u64, NumberError::TooLarge},
                      NumberRow{"255", 255, 255u}, NumberRow{"256", 255, NumberError::TooLarge},
                      NumberRow{"7", 5, NumberError::TooLarge}, NumberRow{"", u64, NumberError::Empty},
                      NumberRow{"+", u64, NumberError::InvalidDigit}, NumberRow{"-1", u64, NumberError::InvalidDigit},
                      NumberRow{"-0", u64, NumberError::InvalidDigit}, NumberRow{"++1", u64, NumberError::InvalidDigit},
                      NumberRow{" 1", u64, NumberError::InvalidDigit}, NumberRow{"1 ", u64, NumberError::InvalidDigit},
                      NumberRow{"0x10", u64, NumberError::InvalidDigit},
                      NumberRow{"1_000", u64, NumberError::InvalidDigit},
                      NumberRow{"\xD9\xA1", u64, NumberError::InvalidDigit},
                      NumberRow{"99999999999999999999x", u64, NumberError::InvalidDigit}));

TEST(NumberParseTest, ReasonTexts) {
  EXPECT_EQ(number_error_reason(NumberError::Empty), "cannot parse integer from empty string");
  EXPECT_EQ(number_error_reason(NumberError::InvalidDigit), "invalid digit found in string");
  EXPECT_EQ(number_error_reason(NumberError::TooLarge), "number too large to fit in target type");
}

}  // namespace
}  // namespace runner
