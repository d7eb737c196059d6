/*
 * Runs capability strings through expand_capability and turns each outcome, text or error, into
 * one string, so that a single equality check covers success and failure alike. A table goes
 * through the error messages; the other cases fix what happens at the edges: missing and surplus
 * parameters, variables, raw bytes, the widest fields and the limits of 32-bit arithmetic.
 */
#include "runner/terminal/terminfo/capability_expand.hpp"

#include <climits>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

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

// The limit rows sit one step past what is accepted: 65536 follows the width and precision 65535
// that a later case writes, and 2147483648 is INT_MAX + 1. INT_MIN / -1 would also be 2147483648,
// which the type cannot hold, so quotient and remainder each have an overflow message apart from
// the one for zero.
RUNNER_TABLE_CASE(capability_expand_error_ends_with_the_message, ErrorRow,
                  {{"empty_stack", {"%d", {}, "stack is empty"}},
                   {"empty_stack_for_an_operator", {"%p1%+", {1}, "stack is empty"}},
                   {"length_of_a_number", {"%p1%l", {1}, "a non-str was used with %l"}},
                   {"string_of_a_number", {"%p1%s", {1}, "non-number on stack with %s"}},
                   {"string_of_a_number_with_flags", {"%p1%:-3s", {1}, "non-number on stack with %s"}},
                   {"unknown_option", {"%y", {}, "unrecognized format option y"}},
                   {"bad_set_variable", {"%{1}%P!", {}, "bad variable name in %P"}},
                   {"bad_get_variable", {"%g[", {}, "bad variable name in %g"}},
                   {"parameter_zero", {"%p0", {}, "bad param number"}},
                   {"long_character_constant", {"%'ab'", {}, "malformed character constant"}},
                   {"large_int_constant", {"%{2147483648}", {}, "int constant too large"}},
                   {"bad_int_constant", {"%{12a}", {}, "bad int constant"}},
                   {"width_overflow", {"%p1%65536d", {1}, "format width overflow"}},
                   {"precision_overflow", {"%p1%.65536x", {1}, "format precision overflow"}},
                   {"invalid_specifier", {"%p1%3.2q", {1}, "invalid format specifier"}},
                   {"division_by_zero", {"%p1%{0}%/", {1}, "division by zero"}},
                   {"remainder_by_zero", {"%p1%{0}%m", {1}, "remainder by zero"}},
                   {"division_overflow", {"%p1%p2%/", {INT_MIN, -1}, "division overflow"}},
                   {"remainder_overflow", {"%p1%p2%m", {INT_MIN, -1}, "remainder overflow"}}}) {
  RUNNER_EXPECT_EQ(expand(row.capability, row.parameters), std::string("<error: ") + row.message + ">");
}

RUNNER_CASE(capability_expand_nine_parameters_fill_the_first_places_and_the_rest_are_zero) {
  RUNNER_EXPECT_EQ(expand("%p1%d %p2%d %p9%d", {7}), "7 0 0");
  // Ten values meet nine places: the ninth is read and the tenth is dropped without an error.
  RUNNER_EXPECT_EQ(expand("%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "9");
}

RUNNER_CASE(capability_expand_variables_start_at_zero_on_every_call) {
  // 4 is stored under both letters and 4 + 4 gives 8; the next call reads both as 0, so nothing
  // stays behind.
  RUNNER_EXPECT_EQ(expand("%p1%Pa%p1%PA%ga%gA%+%d", {4}), "8");
  RUNNER_EXPECT_EQ(expand("%ga%d%gA%d"), "00");
}

RUNNER_CASE(capability_expand_output_may_hold_any_byte) {
  // 256 keeps its low byte, 0, while a parameter of 0 comes out as 0x80. The length 4 is needed
  // because the expected text starts with a NUL.
  RUNNER_EXPECT_EQ(expand("%p1%c%p2%c|\xFF", {256, 0}), std::string("\0\x80|\xFF", 4));
}

RUNNER_CASE(capability_expand_widest_fields_are_written) {
  // "-1" takes two of the 65535 places, which leaves 65533 for padding.
  RUNNER_EXPECT_EQ(expand("%p1%65535d", {-1}), std::string(65533, ' ') + "-1");
  RUNNER_EXPECT_EQ(expand("%p1%.65535x", {255}), std::string(65533, '0') + "ff");
}

RUNNER_CASE(capability_expand_arithmetic_wraps_and_divides_without_trapping) {
  // The product is 2 to the 62nd, whose low 32 bits are all zero.
  RUNNER_EXPECT_EQ(expand("%p1%p1%*%d", {INT_MIN}), "0");
  RUNNER_EXPECT_EQ(expand("%p1%{1}%-%d %p1%~%d", {INT_MIN}), "2147483647 2147483647");
  RUNNER_EXPECT_EQ(expand("%p1%p2%/%d %p1%p2%m%d", {INT_MIN, 2}), "-1073741824 0");
}

}  // namespace
}  // namespace runner
