// Our evaluator against the system's terminal library on a table of
// parameterised strings covering every operator. Where the library is more
// lenient (it pops 0 from an empty stack, ignores unknown operators, divides
// by zero, wraps large constants, has no '+' flag), the row keeps our result
// and the library's, so each difference stays explicit and checked. Rows the
// library cannot run safely (text parameters, the quotient of the smallest
// integer by -1) check ours only and say why.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runner/terminal/terminfo/capability_expand.hpp"
#include "tests/capability/terminal_library.hpp"

namespace {

using differential::library_expand;

// What an expansion gives, written the way the rows compare it.
std::string error(const char* message) { return std::string("<error: ") + message + ">"; }

std::string ours(const char* capability, const std::vector<std::int32_t>& parameters) {
  auto expansion = runner::expand_capability(capability, parameters);
  if (!expansion.ok()) return error(expansion.error.c_str());
  return expansion.text;
}

std::string library(const char* capability, const std::vector<std::int32_t>& parameters) {
  auto expansion = library_expand(capability, parameters);
  return expansion ? *expansion : "<no string>";
}

enum class Library {
  Same,       // the library gives the same bytes
  Differs,    // the library gives `library_result` instead
  NotCalled,  // the library would crash or read a parameter as text
};

struct Row {
  const char* label;
  const char* capability;
  std::vector<std::int32_t> parameters;
  std::string expected;
  Library library = Library::Same;
  std::string library_result{};
};

class EvaluatorTable : public ::testing::TestWithParam<Row> {};

TEST_P(EvaluatorTable, MatchesTheLibraryOrKeepsAnExplicitDifference) {
  const Row& row = GetParam();
  EXPECT_EQ(ours(row.capability, row.parameters), row.expected);
  switch (row.library) {
    case Library::Same: EXPECT_EQ(library(row.capability, row.parameters), row.expected); break;
    case Library::Differs:
      EXPECT_EQ(library(row.capability, row.parameters), row.library_result);
      EXPECT_NE(row.library_result, row.expected);
      break;
    case Library::NotCalled: break;
  }
}

const std::string kWide = std::string(65534, ' ') + "7";

const char* const kXtermSetaf = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

INSTANTIATE_TEST_SUITE_P(
    Rows, EvaluatorTable,
    ::testing::Values(
        // Text and output operators.
        Row{"plain_text", "abc\x1B[m", {}, "abc\x1B[m"},
        Row{"percent", "100%%", {}, "100%"},
        Row{"decimal", "%p1%d", {42}, "42"},
        Row{"negative_decimal", "%p1%d", {-7}, "-7"},
        Row{"smallest_decimal", "%p1%d", {INT_MIN}, "-2147483648"},
        Row{"octal", "%p1%o", {8}, "10"},
        Row{"hex", "%p1%x", {255}, "ff"},
        Row{"upper_hex", "%p1%X", {255}, "FF"},
        Row{"negative_hex_is_unsigned", "%p1%x", {-1}, "ffffffff"},
        Row{"negative_octal_is_unsigned", "%p1%o", {-3}, "37777777775"},
        Row{"character", "%p1%c", {65}, "A"},
        Row{"character_low_byte", "%p1%c", {321}, "A"},
        Row{"character_zero_is_0x80", "%p1%c", {0}, "\x80"},
        // Parameters, %i and constants.
        Row{"ninth_parameter", "%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"},
        Row{"missing_parameters_are_0", "%p3%d%p9%d", {1}, "00"},
        Row{"increment_first_two", "%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
        Row{"cursor_address", "\x1B[%i%p1%d;%p2%dH", {4, 9}, "\x1B[5;10H"},
        Row{"character_constant", "%'A'%d", {}, "65"},
        Row{"character_constant_high_byte", "%'\xFF'%d", {}, "255"},
        Row{"int_constant", "%{123}%d", {}, "123"},
        Row{"largest_int_constant", "%{2147483647}%d", {}, "2147483647"},
        // Variables.
        Row{"dynamic_variable", "%p1%Pa%ga%ga%+%d", {21}, "42"},
        Row{"static_variable_set_then_read", "%p1%PZ%gZ%d", {17}, "17"},
        // Arithmetic, wrapping on overflow.
        Row{"add", "%p1%p2%+%d", {2, 3}, "5"},
        Row{"subtract", "%p1%p2%-%d", {2, 3}, "-1"},
        Row{"multiply", "%p1%p2%*%d", {4, -3}, "-12"},
        Row{"divide_truncates", "%p1%p2%/%d", {-7, 2}, "-3"},
        Row{"remainder_sign_of_dividend", "%p1%p2%m%d", {-7, 2}, "-1"},
        Row{"add_wraps", "%p1%p2%+%d", {INT_MAX, 1}, "-2147483648"},
        Row{"subtract_wraps", "%p1%p2%-%d", {INT_MIN, 1}, "2147483647"},
        Row{"multiply_wraps", "%p1%p2%*%d", {65536, 65536}, "0"},
        Row{"smallest_by_one", "%p1%p2%/%d", {INT_MIN, 1}, "-2147483648"},
        // Bit and logical operators, comparisons.
        Row{"and", "%p1%p2%&%d", {12, 10}, "8"},
        Row{"or", "%p1%p2%|%d", {12, 10}, "14"},
        Row{"xor", "%p1%p2%^%d", {12, 10}, "6"},
        Row{"equal", "%p1%p2%=%d", {3, 3}, "1"},
        Row{"less", "%p1%p2%<%d", {2, 3}, "1"},
        Row{"greater", "%p1%p2%>%d", {2, 3}, "0"},
        Row{"logical_and", "%p1%p2%A%d", {1, 0}, "0"},
        Row{"logical_or", "%p1%p2%O%d", {1, 0}, "1"},
        Row{"logical_not", "%p1%!%d%p2%!%d", {0, 5}, "10"},
        Row{"bit_not", "%p1%~%d", {0}, "-1"},
        // Conditionals.
        Row{"if_true", "%?%p1%tyes%eno%;", {1}, "yes"},
        Row{"if_false", "%?%p1%tyes%eno%;", {0}, "no"},
        Row{"else_if_second", "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {2}, "two"},
        Row{"else_if_last", "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {3}, "other"},
        Row{"nested_inner_else", "%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
        Row{"nested_skipped_whole", "%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"},
        Row{"skipped_part_with_percent", "%?%p1%t[%%]%;.", {0}, "."},
        Row{"else_without_if_skips_to_end", "a%eb%;c", {}, "ac"},
        Row{"xterm_setaf_plain", kXtermSetaf, {3}, "\x1B[33m"},
        Row{"xterm_setaf_bright", kXtermSetaf, {10}, "\x1B[92m"},
        Row{"xterm_setaf_256", kXtermSetaf, {100}, "\x1B[38;5;100m"},
        // Flags, width and precision as printf has them.
        Row{"width", "%p1%5d|", {42}, "   42|"},
        Row{"left_justified", "%p1%:-5d|", {42}, "42   |"},
        Row{"zero_padded", "%p1%05d", {42}, "00042"},
        Row{"zero_padded_negative", "%p1%05d", {-42}, "-0042"},
        Row{"precision", "%p1%.3d", {7}, "007"},
        Row{"width_and_precision", "%p1%8.3d|", {7}, "     007|"},
        Row{"precision_turns_off_zero_pad", "%p1%05.2d|", {5}, "   05|"},
        Row{"left_wins_over_zero", "%p1%:-05d|", {5}, "5    |"},
        Row{"zero_precision_zero_value", "%p1%.0d|", {0}, "|"},
        Row{"zero_precision_in_width", "%p1%5.0d|", {0}, "     |"},
        Row{"alternate_hex", "%p1%#x", {255}, "0xff"},
        Row{"alternate_upper_hex", "%p1%#X", {255}, "0XFF"},
        Row{"alternate_hex_of_zero", "%p1%#x", {0}, "0"},
        Row{"alternate_octal", "%p1%#o", {8}, "010"},
        Row{"alternate_octal_precision", "%p1%#.3o", {8}, "010"},
        Row{"alternate_octal_of_zero", "%p1%#o", {0}, "0"},
        Row{"alternate_octal_zero_precision_of_zero", "%p1%#.0o", {0}, "0"},
        Row{"alternate_octal_zero_padded", "%p1%#06o", {8}, "000010"},
        Row{"alternate_octal_left", "%p1%:-#5o|", {8}, "010  |"},
        Row{"alternate_hex_zero_padded", "%p1%#05x", {5}, "0x005"},
        Row{"alternate_left", "%p1%:-#8x|", {255}, "0xff    |"},
        Row{"space_flag", "%p1% d", {5}, " 5"},
        Row{"space_flag_negative", "%p1% d", {-5}, "-5"},
        Row{"widest_field", "%p1%65535d", {7}, kWide, Library::Differs, "7"},
        // A string cut off by its end keeps what came before.
        Row{"trailing_percent", "ab%", {}, "ab"},
        Row{"trailing_push", "ab%p", {}, "ab"},
        Row{"trailing_constant", "ab%{12", {}, "ab"},
        Row{"trailing_character_constant", "ab%'a", {}, "ab"},
        Row{"trailing_format", "ab%5", {}, "ab"},

        // The library is more lenient: it pops 0 from an empty stack, or
        // (without any %p) pushes the parameters first.
        Row{"empty_stack_output", "%d", {5}, error("stack is empty"), Library::Differs, "5"},
        Row{"empty_stack_character", "%c", {5}, error("stack is empty"), Library::Differs, "\x05"},
        Row{"empty_stack_binary", "%p1%+%d", {5}, error("stack is empty"), Library::Differs, "5"},
        Row{"empty_stack_unary", "x%!", {}, error("stack is empty"), Library::Differs, "x"},
        Row{"empty_stack_condition", "x%?%tA%;", {}, error("stack is empty"), Library::Differs, "x"},
        Row{"empty_stack_set", "x%Pa", {}, error("stack is empty"), Library::Differs, "x"},
        Row{"empty_stack_format", "%p1%d%5d", {5}, error("stack is empty"), Library::Differs, "5    0"},
        // It ignores what it does not know.
        Row{"unknown_operator", "x%z", {}, error("unrecognized format option z"), Library::Differs, "x"},
        Row{"bad_param_number_zero", "x%p0%d", {}, error("bad param number"), Library::Differs, "x0"},
        Row{"bad_param_number_letter", "x%pa", {}, error("bad param number"), Library::Differs, "x"},
        Row{"bad_set_variable", "%p1%P1", {5}, error("bad variable name in %P"), Library::Differs, ""},
        Row{"bad_get_variable", "x%g1", {}, error("bad variable name in %g"), Library::Differs, "x"},
        Row{"unclosed_character_constant", "x%'ab", {}, error("malformed character constant"), Library::Differs,
            "x"},
        Row{"constant_too_large", "%{2147483648}%d", {}, error("int constant too large"), Library::Differs,
            "-2147483648"},
        Row{"constant_not_a_number", "%{1x}%d", {}, error("bad int constant"), Library::Differs, "}1"},
        Row{"negative_constant", "%{-1}%d", {}, error("bad int constant"), Library::Differs, "1}0"},
        Row{"width_overflow", "%p1%65536d", {7}, error("format width overflow"), Library::Differs, "7"},
        Row{"precision_overflow", "%p1%.65536d", {7}, error("format precision overflow"), Library::Differs, "7"},
        Row{"width_on_character", "%p1%5c", {65}, error("invalid format specifier"), Library::Differs, "A"},
        Row{"unknown_conversion", "x%p1%:q", {65}, error("invalid format specifier"), Library::Differs, "x"},
        Row{"plus_flag", "%p1%:+d", {5}, "+5", Library::Differs, "d"},
        Row{"character_zero_low_byte", "%p1%cx", {256}, std::string("\0x", 2), Library::Differs, ""},
        Row{"division_by_zero", "%p1%{0}%/%d", {5}, error("division by zero"), Library::Differs, "0"},
        Row{"remainder_by_zero", "%p1%{0}%m%d", {5}, error("remainder by zero"), Library::Differs, "0"},
        // The library would trap or read a parameter as text.
        Row{"smallest_divided_by_minus_one", "%p1%p2%/%d", {INT_MIN, -1}, error("division overflow"),
            Library::NotCalled},
        Row{"smallest_remainder_minus_one", "%p1%p2%m%d", {INT_MIN, -1}, error("remainder overflow"),
            Library::NotCalled},
        Row{"string_length_of_a_number", "%p1%l", {5}, error("a non-str was used with %l"), Library::NotCalled},
        Row{"string_length_empty_stack", "%l", {}, error("stack is empty"), Library::NotCalled},
        Row{"string_of_a_number", "%p1%s", {5}, error("non-number on stack with %s"), Library::NotCalled},
        Row{"string_with_flags", "%p1%:-5s", {5}, error("non-number on stack with %s"), Library::NotCalled},
        Row{"string_empty_stack", "%s", {}, error("stack is empty"), Library::NotCalled}),
    [](const auto& info) { return std::string(info.param.label); });

// The library keeps static variables from one expansion to the next; ours
// starts every expansion with all variables at 0.
TEST(EvaluatorLibrary, StaticVariablesDoNotCarryOver) {
  EXPECT_EQ(ours("%p1%PY", {9}), "");
  EXPECT_EQ(ours("%gY%d", {}), "0");
  EXPECT_EQ(library("%p1%PY", {9}), "");
  EXPECT_EQ(library("%gY%d", {}), "9");
}

}  // namespace
