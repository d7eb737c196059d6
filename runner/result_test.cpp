#include "runner/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace {

runner::Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return runner::failed(std::string("not a digit: ") + c);
  return c - '0';
}

TEST(Result, HoldsTheValueOrTheError) {
  auto seven = parse_digit('7');
  ASSERT_TRUE(seven.ok());
  EXPECT_TRUE(static_cast<bool>(seven));
  EXPECT_EQ(*seven, 7);
  EXPECT_THROW((void)seven.error(), std::bad_variant_access);

  auto letter = parse_digit('x');
  ASSERT_FALSE(letter.ok());
  EXPECT_EQ(letter.error(), "not a digit: x");
  EXPECT_EQ(letter.value_or(-1), -1);
  EXPECT_THROW((void)letter.value(), std::bad_variant_access);
}

TEST(Result, ValueAndErrorOfOneTypeStayApart) {
  runner::Result<std::string, std::string> value = std::string("text");
  runner::Result<std::string, std::string> error = runner::failed(std::string("text"));
  EXPECT_TRUE(value.ok());
  EXPECT_FALSE(error.ok());
  EXPECT_NE(value, error);
}

TEST(Result, MovesOutValuesThatCannotBeCopied) {
  runner::Result<std::unique_ptr<int>, std::string> held = std::make_unique<int>(4);
  std::unique_ptr<int> taken = std::move(held).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 4);
}

TEST(Result, VoidResultsCarryOnlyTheError) {
  runner::Result<void, std::string> done;
  EXPECT_TRUE(done.ok());
  EXPECT_THROW((void)done.error(), std::logic_error);
  runner::Result<void, std::string> stopped = runner::failed("disk full");
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "disk full");
  EXPECT_NE(done, stopped);
}

}  // namespace
