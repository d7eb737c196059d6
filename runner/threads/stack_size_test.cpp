#include "runner/threads/stack_size.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

struct StackRow {
  const char* label;
  std::optional<std::string> value;
  std::size_t size;
};

class StackSizeTest : public ::testing::TestWithParam<StackRow> {};

TEST_P(StackSizeTest, ReadsTheSharedNumberRuleElseTwoMebibytes) {
  MapEnvironment environment;
  if (GetParam().value) environment.set("MIN_STACK", *GetParam().value);
  EXPECT_EQ(stack_size_setting(environment), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Rows, StackSizeTest,
                         ::testing::Values(StackRow{"absent", std::nullopt, 2097152},
                                           StackRow{"decimal", "8388608", 8388608},
                                           StackRow{"leading_zeros", "0065536", 65536},
                                           StackRow{"zero_is_a_number", "0", 0},
                                           StackRow{"empty", "", 2097152},
                                           StackRow{"letters", "4M", 2097152},
                                           StackRow{"plus_sign", "+8388608", 8388608},
                                           StackRow{"lone_plus", "+", 2097152},
                                           StackRow{"two_signs", "++65536", 2097152},
                                           StackRow{"negative", "-1", 2097152},
                                           StackRow{"spaces", " 65536", 2097152},
                                           StackRow{"hex", "0x10000", 2097152},
                                           StackRow{"too_large", "99999999999999999999999", 2097152}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace runner
