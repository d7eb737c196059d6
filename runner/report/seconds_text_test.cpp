/*
 * Checks the decimal texts of seconds_text and shortest_decimal, first against fixed tables and
 * then on random values from fixed seeds. The random cases read a text back with strtod and
 * compare the doubles for exact equality. The first of them also compares the digits with the
 * fewest that snprintf needs, after significant_digits has reduced both texts to bare digits, so
 * that a positional form and an exponent form can be compared.
 */
#include "runner/report/seconds_text.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;

struct SecondsRow {
  Duration duration;
  const char* text;
};

// The last two rows show the limits of a double. Just above 2^32 neighbouring doubles lie about
// 0.00000095 apart, so 4294967296 + 0.999999999 rounds to 4294967297 and the text has no point.
// The largest duration keeps only six decimals for the same reason.
RUNNER_TABLE_CASE(seconds_text_shortest_positional_seconds, SecondsRow,
                  {
                      {"zero", {0ns, "0"}},
                      {"whole_seconds", {2s, "2"}},
                      {"one_and_a_half", {1500ms, "1.5"}},
                      {"microseconds", {123us, "0.000123"}},
                      {"one_nanosecond", {1ns, "0.000000001"}},
                      {"hundred_nanoseconds", {100ns, "0.0000001"}},
                      {"report_example", {2506384100ns, "2.5063841"}},
                      {"second_and_a_nanosecond", {1000000001ns, "1.000000001"}},
                      {"ten_thousand_seconds", {10000s, "10000"}},
                      {"fraction_rounds_to_a_whole_number", {4294967296999999999ns, "4294967297"}},
                      {"largest_duration", {Duration::max(), "9223372036.854776"}},
                  }) {
  RUNNER_EXPECT_EQ(seconds_text(row.duration), row.text);
}

struct DecimalRow {
  double value;
  const char* text;
};

RUNNER_TABLE_CASE(seconds_text_shortest_decimal_never_an_exponent, DecimalRow,
                  {
                      {"sum_with_rounding_digits", {0.1 + 0.2, "0.30000000000000004"}},
                      {"large_power_of_ten", {1e21, "1000000000000000000000"}},
                      {"large_with_digits", {1.2345678901234568e20, "123456789012345680000"}},
                      {"tiny", {1.5e-10, "0.00000000015"}},
                      {"negative", {-0.5, "-0.5"}},
                      {"nanoseconds_per_iteration", {1245.0, "1245"}},
                  }) {
  RUNNER_EXPECT_EQ(shortest_decimal(row.value), row.text);
}

// The significant digits of a decimal text, without sign, point, exponent,
// leading or trailing zeros.
std::string significant_digits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c == 'e') break;
    // Zeros are skipped only while no other digit has been taken, so "0.00120" gives "120" here
    // and "12" once the trailing zero is dropped.
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// The fewest significant digits that read back as `value`, found by trying
// every precision in turn.
std::string fewest_round_trip_digits(double value) {
  char text[64];
  // The precision of %e counts the digits after the point, so 0 to 16 means 1 to 17 significant
  // digits. Seventeen are enough for a double, so the loop leaves a text that reads back.
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return significant_digits(text);
}

RUNNER_CASE(seconds_text_shortest_decimal_reads_back_exactly_with_the_shortest_digits_across_magnitudes) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-15, 20);
  for (int i = 0; i < 20000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    const std::string text = shortest_decimal(value);
    RUNNER_CHECK_EQ(text.find_first_not_of("0123456789."), std::string::npos, text);
    RUNNER_EXPECT_EQ(std::strtod(text.c_str(), nullptr), value, text);
    RUNNER_EXPECT_EQ(significant_digits(text), fewest_round_trip_digits(value), text);
    // Only a fraction may not end in zero; in a whole number such as 100 the zeros hold places.
    if (text.find('.') != std::string::npos) {
      RUNNER_EXPECT_NE(text.back(), '0', text);
    }
  }
}

RUNNER_CASE(seconds_text_every_nanosecond_count_reads_back_as_its_double) {
  std::mt19937_64 random(678);
  std::uniform_int_distribution<std::int64_t> nanos(0, 3'600'000'000'000);
  for (int i = 0; i < 20000; ++i) {
    const Duration d(nanos(random));
    // Whole seconds and remainder are converted apart, as seconds_text is declared to do; dividing
    // the full count by 1e9 could round to another double.
    const double value =
        static_cast<double>(d.count() / 1'000'000'000) + static_cast<double>(d.count() % 1'000'000'000) / 1e9;
    const std::string text = seconds_text(d);
    RUNNER_CHECK_EQ(text.find_first_not_of("0123456789."), std::string::npos, text);
    RUNNER_EXPECT_EQ(std::strtod(text.c_str(), nullptr), value, text);
  }
}

}  // namespace
}  // namespace runner
