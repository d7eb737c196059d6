#include "runner/terminal/terminfo/capability_expand.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace runner {
namespace {

// The expansion, or "<error: message>".
std::string expand(std::string_view capability, const std::vector<std::int32_t>& parameters = {}) {
  Expansion expansion = expand_capability(capability, parameters);
  if (!expansion.ok()) return "<error: " + expansion.error + ">";
  return expansion.text;
}

// Each message of the evaluator, with a string that ends in it. (The
// differential tests compare the whole operator set with the system's
// terminal library.)
struct ErrorRow {
  const char* capability;
  std::vector<std::int32_t> parameters;
  const char* message;
};

class ExpansionErrorTest : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(ExpansionErrorTest, EndsWithTheMessage) {
  EXPECT_EQ(expand(GetParam().capability, GetParam().parameters), std::string("<error: ") + GetParam().message + ">");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ExpansionErrorTest,
    ::testing::Values(ErrorRow{"%d", {}, "stack is empty"},
                      ErrorRow{"%p1%+", {1}, "stack is empty"},
                      ErrorRow{"%p1%l", {1}, "a non-str was used with %l"},
                      ErrorRow{"%p1%s", {1}, "non-number on stack with %s"},
                      ErrorRow{"%p1%:-3s", {1}, "non-number on stack with %s"},
                      ErrorRow{"%y", {}, "unrecognized format option y"},
                      ErrorRow{"%{1}%P!", {}, "bad variable name in %P"},
                      ErrorRow{"%g[", {}, "bad variable name in %g"},
                      ErrorRow{"%p0", {}, "bad param number"},
                      ErrorRow{"%'ab'", {}, "malformed character constant"},
                      ErrorRow{"%{2147483648}", {}, "int constant too large"},
                      ErrorRow{"%{12a}", {}, "bad int constant"},
                      ErrorRow{"%p1%65536d", {1}, "format width overflow"},
                      ErrorRow{"%p1%.65536x", {1}, "format precision overflow"},
                      ErrorRow{"%p1%3.2q", {1}, "invalid format specifier"},
                      ErrorRow{"%p1%{0}%/", {1}, "division by zero"},
                      ErrorRow{"%p1%{0}%m", {1}, "remainder by zero"},
                      ErrorRow{"%p1%p2%/", {INT_MIN, -1}, "division overflow"},
                      ErrorRow{"%p1%p2%m", {INT_MIN, -1}, "remainder overflow"}));

TEST(ExpandCapability, NineParametersFillTheFirstPlacesAndTheRestAreZero) {
  EXPECT_EQ(expand("%p1%d %p2%d %p9%d", {7}), "7 0 0");
  EXPECT_EQ(expand("%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "9");
}

TEST(ExpandCapability, VariablesStartAtZeroOnEveryCall) {
  EXPECT_EQ(expand("%p1%Pa%p1%PA%ga%gA%+%d", {4}), "8");
  EXPECT_EQ(expand("%ga%d%gA%d"), "00");
}

TEST(ExpandCapability, OutputMayHoldAnyByte) {
  EXPECT_EQ(expand("%p1%c%p2%c|\xFF", {256, 0}), std::string("\0\x80|\xFF", 4));
}

TEST(ExpandCapability, WidestFieldsAreWritten) {
  EXPECT_EQ(expand("%p1%65535d", {-1}), std::string(65533, ' ') + "-1");
  EXPECT_EQ(expand("%p1%.65535x", {255}), std::string(65533, '0') + "ff");
}

TEST(ExpandCapability, ArithmeticWrapsAndDividesWithoutTrapping) {
  EXPECT_EQ(expand("%p1%p1%*%d", {INT_MIN}), "0");
  EXPECT_EQ(expand("%p1%{1}%-%d %p1%~%d", {INT_MIN}), "2147483647 2147483647");
  EXPECT_EQ(expand("%p1%p2%/%d %p1%p2%m%d", {INT_MIN, 2}), "-1073741824 0");
}

}  // namespace
}  // namespace runner
