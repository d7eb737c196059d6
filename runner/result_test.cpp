/*
 * Exercises Result through a small digit parser and through hand-built values: which side is held,
 * what reading the other side throws, and how values move out. The cases share no state, so they
 * may run in any order.
 */
#include "runner/result.hpp"

#include <memory>
#include <string>
#include <variant>

#include "runner/expression_checks.hpp"

namespace {

runner::Result<int, std::string> parse_digit(char c) {
  // The explicit std::string makes + append the character; a bare literal plus a char would be
  // pointer arithmetic.
  if (c < '0' || c > '9') return runner::failed(std::string("not a digit: ") + c);
  return c - '0';
}

RUNNER_CASE(result_holds_the_value_or_the_error) {
  auto seven = parse_digit('7');
  RUNNER_CHECK(seven.ok());
  RUNNER_EXPECT(static_cast<bool>(seven));
  RUNNER_EXPECT_EQ(*seven, 7);
  RUNNER_EXPECT_THROWS(std::bad_variant_access, [&] { (void)seven.error(); });

  auto letter = parse_digit('x');
  RUNNER_CHECK(!letter.ok());
  RUNNER_EXPECT_EQ(letter.error(), "not a digit: x");
  RUNNER_EXPECT_EQ(letter.value_or(-1), -1);
  RUNNER_EXPECT_THROWS(std::bad_variant_access, [&] { (void)letter.value(); });
}

RUNNER_CASE(result_keeps_a_value_and_an_error_of_one_type_apart) {
  runner::Result<std::string, std::string> value = std::string("text");
  runner::Result<std::string, std::string> error = runner::failed(std::string("text"));
  RUNNER_EXPECT(value.ok());
  RUNNER_EXPECT(!error.ok());
  // The texts are equal, so only the side held tells the two apart: the variant compares its index
  // before its contents.
  RUNNER_EXPECT(value != error);
}

RUNNER_CASE(result_moves_out_values_that_cannot_be_copied) {
  runner::Result<std::unique_ptr<int>, std::string> held = std::make_unique<int>(4);
  // Needs the rvalue overload of value(), since the lvalue ones give a reference that a unique_ptr
  // cannot be copied from.
  std::unique_ptr<int> taken = std::move(held).value();
  RUNNER_CHECK(taken != nullptr);
  RUNNER_EXPECT_EQ(*taken, 4);
}

RUNNER_CASE(result_of_void_carries_only_the_error) {
  runner::Result<void, std::string> done;
  RUNNER_EXPECT(done.ok());
  RUNNER_EXPECT_THROWS(std::logic_error, [&] { (void)done.error(); });
  // The literal decays to a const char* inside Failed, and the std::string error is built from it.
  runner::Result<void, std::string> stopped = runner::failed("disk full");
  RUNNER_CHECK(!stopped.ok());
  RUNNER_EXPECT_EQ(stopped.error(), "disk full");
  RUNNER_EXPECT(done != stopped);
}

}  // namespace
