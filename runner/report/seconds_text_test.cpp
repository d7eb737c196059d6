#include "runner/report/seconds_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

namespace runner {
namespace {

using namespace std::chrono_literals;

struct SecondsRow {
  const char* label;
  Duration duration;
  const char* text;
};

class SecondsTextTest : public ::testing::TestWithParam<SecondsRow> {};

TEST_P(SecondsTextTest, ShortestPositionalSeconds) {
  EXPECT_EQ(seconds_text(GetParam().duration), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SecondsTextTest,
    ::testing::Values(SecondsRow{"zero", 0ns, "0"},
                      SecondsRow{"whole_seconds", 2s, "2"},
                      SecondsRow{"one_and_a_half", 1500ms, "1.5"},
                      SecondsRow{"microseconds", 123us, "0.000123"},
                      SecondsRow{"one_nanosecond", 1ns, "0.000000001"},
                      SecondsRow{"hundred_nanoseconds", 100ns, "0.0000001"},
                      SecondsRow{"report_example", 2506384100ns, "2.5063841"},
                      SecondsRow{"second_and_a_nanosecond", 1000000001ns, "1.000000001"},
                      SecondsRow{"ten_thousand_seconds", 10000s, "10000"},
                      SecondsRow{"fraction_rounds_to_a_whole_number", 4294967296999999999ns, "4294967297"},
                      SecondsRow{"largest_duration", Duration::max(), "9223372036.854776"}),
    [](const auto& info) { return std::string(info.param.label); });

struct DecimalRow {
  const char* label;
  double value;
  const char* text;
};

class ShortestDecimalTest : public ::testing::TestWithParam<DecimalRow> {};

TEST_P(ShortestDecimalTest, NeverAnExponent) { EXPECT_EQ(shortest_decimal(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Rows, ShortestDecimalTest,
    ::testing::Values(DecimalRow{"sum_with_rounding_digits", 0.1 + 0.2, "0.30000000000000004"},
                      DecimalRow{"large_power_of_ten", 1e21, "1000000000000000000000"},
                      DecimalRow{"large_with_digits", 1.2345678901234568e20, "123456789012345680000"},
                      DecimalRow{"tiny", 1.5e-10, "0.00000000015"},
                      DecimalRow{"negative", -0.5, "-0.5"},
                      DecimalRow{"nanoseconds_per_iteration", 1245.0, "1245"}),
    [](const auto& info) { return std::string(info.param.label); });

// The significant digits of a decimal text, without sign, point, exponent,
// leading or trailing zeros.
std::string significant_digits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c == 'e') break;
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// The fewest significant digits that read back as `value`, found by trying
// every precision in turn.
std::string fewest_round_trip_digits(double value) {
  char text[64];
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return significant_digits(text);
}

TEST(ShortestDecimal, ReadsBackExactlyWithTheShortestDigitsAcrossMagnitudes) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-15, 20);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    const std::string text = shortest_decimal(value);
    ASSERT_EQ(text.find_first_not_of("0123456789."), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    EXPECT_EQ(significant_digits(text), fewest_round_trip_digits(value)) << text;
    if (text.find('.') != std::string::npos) {
      EXPECT_NE(text.back(), '0') << text;
    }
  }
}

TEST(SecondsText, EveryNanosecondCountReadsBackAsItsDouble) {
  std::mt19937_64 random(678);
  std::uniform_int_distribution<std::int64_t> nanos(0, 3'600'000'000'000);
  for (int i = 0; i < 20000; ++i) {
    const Duration d(nanos(random));
    const double value = static_cast<double>(d.count() / 1'000'000'000) +
                         static_cast<double>(d.count() % 1'000'000'000) / 1e9;
    const std::string text = seconds_text(d);
    ASSERT_EQ(text.find_first_not_of("0123456789."), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

}  // namespace
}  // namespace runner
