// Our evaluator against the system's terminal library on a table of
// parameterised strings covering every operator. Where the library is more
// lenient (it pops 0 from an empty stack, ignores unknown operators, divides
// by zero, wraps large constants, has no '+' flag), the row keeps our result
// and the library's, so each difference stays explicit and checked. Rows the
// library cannot run safely (text parameters, the quotient of the smallest
// integer by -1) check ours only and say why.

#include "runner/expression_checks.hpp"

#include <climits>
#include <string>
#include <vector>

#include "runner/table_case.hpp"
#include "runner/terminal/terminfo/capability_expand.hpp"
#include "tests/capability/terminal_library.hpp"

namespace {

using differential::library_expand;

// What an expansion gives, written the way the rows compare it.
std::string error(const char* message) { return std::string("<error: ") + message + ">"; }

// Folds both outcomes of our evaluator into one string, so that a row can state a text or a
// refusal in the same field. A refusal leaves out any text before it: x%z gives the error alone,
// without the x.
std::string ours(const char* capability, const std::vector<std::int32_t>& parameters) {
  auto expansion = runner::expand_capability(capability, parameters);
  if (!expansion.ok()) return error(expansion.error.c_str());
  return expansion.text;
}

// An expansion without a result becomes a marker that no row expects, so it cannot pass for the
// empty string that some rows do expect of the library.
std::string library(const char* capability, const std::vector<std::int32_t>& parameters) {
  auto expansion = library_expand(capability, parameters);
  return expansion ? *expansion : "<no string>";
}

// Says how the library's side of a row is checked; the switch in the table case has a branch for
// each value, so a new one needs its own there.
enum class Library {
  Same,       // the library gives the same bytes
  Differs,    // the library gives `library_result` instead
  // The smallest integer divided by -1 would be 2147483648, one more than a signed 32-bit number
  // can hold, and %s would take the number 5 for the address of a text.
  NotCalled,  // the library would crash or read a parameter as text
};

// Rows fill this in by position, so the order of the fields matters to the whole table. A row that
// stops after the expected text claims that both evaluators agree.
struct Row {
  // A colon after the percent sign lets a minus be read as a flag: %:-5d left-justifies in five
  // columns, while %- subtracts.
  const char* capability;
  // The first element is %p1. Operands are taken in the order they were pushed, so %p1%p2%-%d with
  // 2 and 3 gives 2 - 3 = -1. Parameters left out count as 0.
  std::vector<std::int32_t> parameters;
  // A std::string because one result holds a zero byte: %c of 256 emits its low byte, 0, and that
  // row states the length 2 to keep the x behind it. The parameter 0 itself comes out as 0x80.
  std::string expected;
  Library library = Library::Same;
  // Compared for Differs rows alone. For %{1x}%d it is }1: the library takes the 1, passes over
  // the x, prints the brace as text and then the number.
  std::string library_result{};
};

// 65534 spaces and the digit make 65535 characters, the largest field width our evaluator accepts;
// the width_overflow row asks for 65536 and is refused.
const std::string kWide = std::string(65534, ' ') + "7";

// Picks one of three forms by the colour number: below 8 a 3 and the number, below 16 a 9 and the
// number less 8, otherwise 38;5; and the number. So 3 gives 33, 10 gives 92 and 100 gives
// 38;5;100. The second condition follows a %e, which makes it an else-if, so a single %; closes
// the whole chain.
const char* const kXtermSetaf = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

// Some results need working out. Octal of -3 is that of the unsigned 4294967293; 65536 times 65536
// is 2 to the 32nd and wraps to 0; logical_not prints a 1 and then a 0, not ten. When a condition
// is false, the skip must pass over a nested %? up to its own %;, or nested_skipped_whole would
// stop at the inner %e and give B instead of C. In alternate_hex_zero_padded the 0x counts towards
// the width of 5.
RUNNER_TABLE_CASE(
    evaluator_table_matches_the_library_or_keeps_an_explicit_difference, Row,
    {
        // Text and output operators.
        {"plain_text", {"abc\x1B[m", {}, "abc\x1B[m"}},
        {"percent", {"100%%", {}, "100%"}},
        {"decimal", {"%p1%d", {42}, "42"}},
        {"negative_decimal", {"%p1%d", {-7}, "-7"}},
        {"smallest_decimal", {"%p1%d", {INT_MIN}, "-2147483648"}},
        {"octal", {"%p1%o", {8}, "10"}},
        {"hex", {"%p1%x", {255}, "ff"}},
        {"upper_hex", {"%p1%X", {255}, "FF"}},
        {"negative_hex_is_unsigned", {"%p1%x", {-1}, "ffffffff"}},
        {"negative_octal_is_unsigned", {"%p1%o", {-3}, "37777777775"}},
        {"character", {"%p1%c", {65}, "A"}},
        {"character_low_byte", {"%p1%c", {321}, "A"}},
        {"character_zero_is_0x80", {"%p1%c", {0}, "\x80"}},
        // Parameters, %i and constants.
        {"ninth_parameter", {"%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"}},
        {"missing_parameters_are_0", {"%p3%d%p9%d", {1}, "00"}},
        {"increment_first_two", {"%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"}},
        {"cursor_address", {"\x1B[%i%p1%d;%p2%dH", {4, 9}, "\x1B[5;10H"}},
        {"character_constant", {"%'A'%d", {}, "65"}},
        {"character_constant_high_byte", {"%'\xFF'%d", {}, "255"}},
        {"int_constant", {"%{123}%d", {}, "123"}},
        {"largest_int_constant", {"%{2147483647}%d", {}, "2147483647"}},
        // Variables.
        {"dynamic_variable", {"%p1%Pa%ga%ga%+%d", {21}, "42"}},
        {"static_variable_set_then_read", {"%p1%PZ%gZ%d", {17}, "17"}},
        // Arithmetic, wrapping on overflow.
        {"add", {"%p1%p2%+%d", {2, 3}, "5"}},
        {"subtract", {"%p1%p2%-%d", {2, 3}, "-1"}},
        {"multiply", {"%p1%p2%*%d", {4, -3}, "-12"}},
        {"divide_truncates", {"%p1%p2%/%d", {-7, 2}, "-3"}},
        {"remainder_sign_of_dividend", {"%p1%p2%m%d", {-7, 2}, "-1"}},
        {"add_wraps", {"%p1%p2%+%d", {INT_MAX, 1}, "-2147483648"}},
        {"subtract_wraps", {"%p1%p2%-%d", {INT_MIN, 1}, "2147483647"}},
        {"multiply_wraps", {"%p1%p2%*%d", {65536, 65536}, "0"}},
        {"smallest_by_one", {"%p1%p2%/%d", {INT_MIN, 1}, "-2147483648"}},
        // Bit and logical operators, comparisons.
        {"and", {"%p1%p2%&%d", {12, 10}, "8"}},
        {"or", {"%p1%p2%|%d", {12, 10}, "14"}},
        {"xor", {"%p1%p2%^%d", {12, 10}, "6"}},
        {"equal", {"%p1%p2%=%d", {3, 3}, "1"}},
        {"less", {"%p1%p2%<%d", {2, 3}, "1"}},
        {"greater", {"%p1%p2%>%d", {2, 3}, "0"}},
        {"logical_and", {"%p1%p2%A%d", {1, 0}, "0"}},
        {"logical_or", {"%p1%p2%O%d", {1, 0}, "1"}},
        {"logical_not", {"%p1%!%d%p2%!%d", {0, 5}, "10"}},
        {"bit_not", {"%p1%~%d", {0}, "-1"}},
        // Conditionals.
        {"if_true", {"%?%p1%tyes%eno%;", {1}, "yes"}},
        {"if_false", {"%?%p1%tyes%eno%;", {0}, "no"}},
        {"else_if_second", {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {2}, "two"}},
        {"else_if_last", {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {3}, "other"}},
        {"nested_inner_else", {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"}},
        {"nested_skipped_whole", {"%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"}},
        {"skipped_part_with_percent", {"%?%p1%t[%%]%;.", {0}, "."}},
        {"else_without_if_skips_to_end", {"a%eb%;c", {}, "ac"}},
        {"xterm_setaf_plain", {kXtermSetaf, {3}, "\x1B[33m"}},
        {"xterm_setaf_bright", {kXtermSetaf, {10}, "\x1B[92m"}},
        {"xterm_setaf_256", {kXtermSetaf, {100}, "\x1B[38;5;100m"}},
        // Flags, width and precision as printf has them.
        {"width", {"%p1%5d|", {42}, "   42|"}},
        {"left_justified", {"%p1%:-5d|", {42}, "42   |"}},
        {"zero_padded", {"%p1%05d", {42}, "00042"}},
        {"zero_padded_negative", {"%p1%05d", {-42}, "-0042"}},
        {"precision", {"%p1%.3d", {7}, "007"}},
        {"width_and_precision", {"%p1%8.3d|", {7}, "     007|"}},
        {"precision_turns_off_zero_pad", {"%p1%05.2d|", {5}, "   05|"}},
        {"left_wins_over_zero", {"%p1%:-05d|", {5}, "5    |"}},
        {"zero_precision_zero_value", {"%p1%.0d|", {0}, "|"}},
        {"zero_precision_in_width", {"%p1%5.0d|", {0}, "     |"}},
        {"alternate_hex", {"%p1%#x", {255}, "0xff"}},
        {"alternate_upper_hex", {"%p1%#X", {255}, "0XFF"}},
        {"alternate_hex_of_zero", {"%p1%#x", {0}, "0"}},
        {"alternate_octal", {"%p1%#o", {8}, "010"}},
        {"alternate_octal_precision", {"%p1%#.3o", {8}, "010"}},
        {"alternate_octal_of_zero", {"%p1%#o", {0}, "0"}},
        {"alternate_octal_zero_precision_of_zero", {"%p1%#.0o", {0}, "0"}},
        {"alternate_octal_zero_padded", {"%p1%#06o", {8}, "000010"}},
        {"alternate_octal_left", {"%p1%:-#5o|", {8}, "010  |"}},
        {"alternate_hex_zero_padded", {"%p1%#05x", {5}, "0x005"}},
        {"alternate_left", {"%p1%:-#8x|", {255}, "0xff    |"}},
        {"space_flag", {"%p1% d", {5}, " 5"}},
        {"space_flag_negative", {"%p1% d", {-5}, "-5"}},
        {"widest_field", {"%p1%65535d", {7}, kWide, Library::Differs, "7"}},
        // A string cut off by its end keeps what came before.
        {"trailing_percent", {"ab%", {}, "ab"}},
        {"trailing_push", {"ab%p", {}, "ab"}},
        {"trailing_constant", {"ab%{12", {}, "ab"}},
        {"trailing_character_constant", {"ab%'a", {}, "ab"}},
        {"trailing_format", {"ab%5", {}, "ab"}},
        // The library is more lenient: it pops 0 from an empty stack, or
        // (without any %p) pushes the parameters first.
        {"empty_stack_output", {"%d", {5}, error("stack is empty"), Library::Differs, "5"}},
        {"empty_stack_character", {"%c", {5}, error("stack is empty"), Library::Differs, "\x05"}},
        {"empty_stack_binary", {"%p1%+%d", {5}, error("stack is empty"), Library::Differs, "5"}},
        {"empty_stack_unary", {"x%!", {}, error("stack is empty"), Library::Differs, "x"}},
        {"empty_stack_condition", {"x%?%tA%;", {}, error("stack is empty"), Library::Differs, "x"}},
        {"empty_stack_set", {"x%Pa", {}, error("stack is empty"), Library::Differs, "x"}},
        {"empty_stack_format", {"%p1%d%5d", {5}, error("stack is empty"), Library::Differs, "5    0"}},
        // It ignores what it does not know.
        {"unknown_operator", {"x%z", {}, error("unrecognized format option z"), Library::Differs, "x"}},
        {"bad_param_number_zero", {"x%p0%d", {}, error("bad param number"), Library::Differs, "x0"}},
        {"bad_param_number_letter", {"x%pa", {}, error("bad param number"), Library::Differs, "x"}},
        {"bad_set_variable", {"%p1%P1", {5}, error("bad variable name in %P"), Library::Differs, ""}},
        {"bad_get_variable", {"x%g1", {}, error("bad variable name in %g"), Library::Differs, "x"}},
        {"unclosed_character_constant", {"x%'ab", {}, error("malformed character constant"), Library::Differs, "x"}},
        {"constant_too_large",
         {"%{2147483648}%d", {}, error("int constant too large"), Library::Differs, "-2147483648"}},
        {"constant_not_a_number", {"%{1x}%d", {}, error("bad int constant"), Library::Differs, "}1"}},
        {"negative_constant", {"%{-1}%d", {}, error("bad int constant"), Library::Differs, "1}0"}},
        {"width_overflow", {"%p1%65536d", {7}, error("format width overflow"), Library::Differs, "7"}},
        {"precision_overflow", {"%p1%.65536d", {7}, error("format precision overflow"), Library::Differs, "7"}},
        {"width_on_character", {"%p1%5c", {65}, error("invalid format specifier"), Library::Differs, "A"}},
        {"unknown_conversion", {"x%p1%:q", {65}, error("invalid format specifier"), Library::Differs, "x"}},
        {"plus_flag", {"%p1%:+d", {5}, "+5", Library::Differs, "d"}},
        {"character_zero_low_byte", {"%p1%cx", {256}, std::string("\0x", 2), Library::Differs, ""}},
        {"division_by_zero", {"%p1%{0}%/%d", {5}, error("division by zero"), Library::Differs, "0"}},
        {"remainder_by_zero", {"%p1%{0}%m%d", {5}, error("remainder by zero"), Library::Differs, "0"}},
        // The library would trap or read a parameter as text.
        {"smallest_divided_by_minus_one",
         {"%p1%p2%/%d", {INT_MIN, -1}, error("division overflow"), Library::NotCalled}},
        {"smallest_remainder_minus_one",
         {"%p1%p2%m%d", {INT_MIN, -1}, error("remainder overflow"), Library::NotCalled}},
        {"string_length_of_a_number", {"%p1%l", {5}, error("a non-str was used with %l"), Library::NotCalled}},
        {"string_length_empty_stack", {"%l", {}, error("stack is empty"), Library::NotCalled}},
        {"string_of_a_number", {"%p1%s", {5}, error("non-number on stack with %s"), Library::NotCalled}},
        {"string_with_flags", {"%p1%:-5s", {5}, error("non-number on stack with %s"), Library::NotCalled}},
        {"string_empty_stack", {"%s", {}, error("stack is empty"), Library::NotCalled}},
    }) {
  // Runs for every row, also where the library is not called. A failed expectation does not end
  // the case, so the library's side is still checked.
  RUNNER_EXPECT_EQ(ours(row.capability, row.parameters), row.expected);
  switch (row.library) {
    // Compares with the row and not with our output, so a wrong result of ours is not reported as
    // a disagreement of the library too.
    case Library::Same: RUNNER_EXPECT_EQ(library(row.capability, row.parameters), row.expected); break;
    case Library::Differs:
      // Pins the library's answer as well, so a system whose library behaves otherwise fails here.
      RUNNER_EXPECT_EQ(library(row.capability, row.parameters), row.library_result);
      // Without this, a row could be marked as a difference while both results are equal; such a
      // row belongs under Same.
      RUNNER_EXPECT_NE(row.library_result, row.expected);
      break;
    case Library::NotCalled: break;
  }
}

// The library keeps static variables from one expansion to the next; ours
// starts every expansion with all variables at 0.
RUNNER_CASE(evaluator_table_library_static_variables_do_not_carry_over) {
  // %P stores the value it pops and prints nothing, hence the empty result. A capital letter names
  // a static variable, and no row of the table touches Y, so the rows cannot affect what is read
  // here.
  RUNNER_EXPECT_EQ(ours("%p1%PY", {9}), "");
  RUNNER_EXPECT_EQ(ours("%gY%d", {}), "0");
  RUNNER_EXPECT_EQ(library("%p1%PY", {9}), "");
  // Relies on the call just before it, which left the 9 in the library's Y.
  RUNNER_EXPECT_EQ(library("%gY%d", {}), "9");
}

}  // namespace
