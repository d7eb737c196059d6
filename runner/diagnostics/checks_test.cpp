// The checks' messages, byte for byte, one family at a time, and where a
// failed check reports itself.
#include "runner/checks.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

// The message that `call` fails its case with, or nothing when it passes.
std::optional<std::string> failure_of(const std::function<void()>& call) {
  // An ending with no value means the body passed. Otherwise its message is the whole text the
  // case would report, which the tables below compare byte for byte.
  const std::optional<RaisedReport> ending = testing_support::case_ending_of(call);
  if (!ending) return std::nullopt;
  return ending->message;
}

// What failure_of gives for a call that passes.
const std::optional<std::string> passed;

// The calls share one body, so a failure in any of them would turn the result into a message and
// the comparison with `passed` would fail. The equal pairs for le and ge check that the bound
// itself passes.
RUNNER_CASE(checks_passing_comparisons_return) {
  RUNNER_EXPECT_EQ(failure_of([] {
                     check_eq(2, 2);
                     check_ne(1, 2);
                     check_lt(1, 2);
                     check_le(2, 2);
                     check_gt(3, 2);
                     check_ge(3, 3);
                     // Texts of different types compare by content: here a std::string beside a
                     // literal, on the next line a literal beside a string_view.
                     check_eq(std::string("a"), "a");
                     check_eq("same text", std::string_view("same text"));
                   }),
                   passed);
}

// A check's call, and the message its case fails with (nothing: it passes).
struct MessageRow {
  // A plain function pointer, so a row's lambda can capture nothing. Operands that need a name
  // therefore live at namespace scope.
  void (*call)();
  std::optional<std::string> message;
};

// Typed as const char*, so the check meets a null character pointer and not the nullptr literal.
// It is shown as nullptr without quotes, which keeps it apart from a text with those letters.
const char* const null_text = nullptr;
// The same elements as one_two_again at another address: an equality check that compared addresses
// would fail on the pair.
const int one_two[] = {1, 2};
const int one_two_again[] = {1, 2};
// The elements are long, so comparing this with one_two also covers arrays whose element types
// differ.
const long one_three[] = {1, 3};
// Begins with all of one_two, so only the length can tell the two apart or order them.
const int one_two_three[] = {1, 2, 3};

// An exception that gives no text: what() is null.
struct NullWhat : std::exception {
  // Reaches the branch of other_exception_outcome that leaves out the colon and the text, since
  // appending a null pointer to a string is undefined.
  const char* what() const noexcept override { return nullptr; }
};

// The numeric rows pick values where the built-in operators give another answer. As unsigned, -1
// becomes 4294967295 and would equal ~0u. As a float, 16777217 (2^24 + 1) rounds to 16777216, and
// 2^64 - 1 rounds up to 2^64, so the built-in < would be false. In the diff the right operand is
// the old text and the left one the new: "b" on the right gives "-b" and "B" on the left gives
// "+B". The byte \xff is not valid UTF-8, so that row gets no diff although its text has several
// lines.
RUNNER_TABLE_CASE(
    checks_comparison_fails_with_the_message, MessageRow,
    {{"eq_without_text", {[] { check_eq(3, 4); }, "assertion `left == right` failed\n  left: 3\n right: 4"}},
     {"eq_with_text",
      {[] { check_eq(0, 1, "exit code mismatch for stop_all"); },
       "assertion `left == right` failed: exit code mismatch for stop_all\n  left: 0\n right: 1"}},
     {"ne",
      {[] { check_ne(std::string("x"), "x"); }, "assertion `left != right` failed\n  left: \"x\"\n right: \"x\""}},
     {"lt", {[] { check_lt(2.5, 2.5, "t"); }, "assertion `left < right` failed: t\n  left: 2.5\n right: 2.5"}},
     {"le", {[] { check_le('b', 'a'); }, "assertion `left <= right` failed\n  left: 'b'\n right: 'a'"}},
     {"gt",
      {[] { check_gt(std::vector<int>{1}, std::vector<int>{1, 0}); },
       "assertion `left > right` failed\n  left: [1]\n right: [1, 0]"}},
     {"ge", {[] { check_ge(1u, 2); }, "assertion `left >= right` failed\n  left: 1\n right: 2"}},
     // By value, not by the conversion to unsigned that == would make.
     {"minus_one_is_not_the_largest_unsigned",
      {[] { check_eq(-1, ~0u); }, "assertion `left == right` failed\n  left: -1\n right: 4294967295"}},
     {"minus_one_is_less_than_zero_unsigned", {[] { check_lt(-1, 0u); }, passed}},
     {"char_pointers_compare_their_text", {[] { check_eq(std::string("ab").c_str(), "ab"); }, passed}},
     {"null_char_pointer",
      {[] { check_eq(null_text, "ab"); }, "assertion `left == right` failed\n  left: nullptr\n right: \"ab\""}},
     {"one_line_texts_have_no_diff",
      {[] { check_eq(std::string("ab"), "ac"); }, "assertion `left == right` failed\n  left: \"ab\"\n right: \"ac\""}},
     {"texts_of_several_lines_add_the_diff",
      {[] { check_eq(std::string("a\nB\nc\n"), "a\nb\nc\n"); },
       "assertion `left == right` failed\n  left: \"a\\nB\\nc\\n\"\n right: \"a\\nb\\nc\\n\"\n"
       "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c"}},
     {"bytes_that_are_not_text_add_no_diff",
      {[] { check_eq(std::string("a\n\xff"), "a\n"); },
       "assertion `left == right` failed\n  left: \"a\\n\\xff\"\n right: \"a\\n\""}},
     // Each value as it is compared: the float widened to a double.
     {"float_beside_double_shown_widened",
      {[] { check_eq(0.1f, 0.1); }, "assertion `left == right` failed\n  left: 0.10000000149011612\n right: 0.1"}},
     // By value, not by the conversion to float that == would make.
     {"integer_beside_float_by_value",
      {[] { check_eq(16777217, 16777216.0f); },
       "assertion `left == right` failed\n  left: 16777217\n right: 16777216"}},
     {"integer_below_float_by_value", {[] { check_lt(std::uint64_t{18446744073709551615u}, 0x1p64f); }, passed}},
     // Arrays compare their elements as they show them, orderings in
     // dictionary order.
     {"equal_arrays", {[] { check_eq(one_two, one_two_again); }, passed}},
     {"arrays_of_other_elements",
      {[] { check_eq(one_two, one_three); }, "assertion `left == right` failed\n  left: [1, 2]\n right: [1, 3]"}},
     {"arrays_of_other_lengths",
      {[] { check_eq(one_two, one_two_three); },
       "assertion `left == right` failed\n  left: [1, 2]\n right: [1, 2, 3]"}},
     {"arrays_in_dictionary_order",
      {[] {
         // The first elements tie, so the second ones decide: 2 is less than 3.
         check_lt(one_two, one_three);
         // When one array is a prefix of the other, the shorter one comes first: [1, 2] is less
         // than [1, 2, 3].
         check_lt(one_two, one_two_three);
         // Equal elements at two addresses satisfy >=, whichever array lies first in memory.
         check_ge(one_two, one_two_again);
       },
       passed}},
     {"array_order_fails",
      {[] { check_gt(one_two, one_three); }, "assertion `left > right` failed\n  left: [1, 2]\n right: [1, 3]"}}}) {
  // Comparing the optionals covers both kinds of row: one that should pass fails here if a message
  // appears, and one that should fail does so if there is none.
  RUNNER_EXPECT_EQ(failure_of(row.call), row.message);
}

// The integer rows fail only when the difference is taken exactly. Floats near 100000000 are 8
// apart, so 100000004 would round to 100000000 and the difference of 4 would become 0, within the
// tolerance of 1. In the same way 16777217 would round to 16777216, hiding a difference of 1 that
// is past 0.5. In the first row 0.1 + 0.2 misses 0.3 by about 5.6e-17, far inside 1e-12.
RUNNER_TABLE_CASE(
    checks_near_fails_with_the_message, MessageRow,
    {{"within", {[] { check_near(0.1 + 0.2, 0.3, 1e-12); }, passed}},
     {"outside",
      {[] { check_near(1.0, 1.5, 0.25, "drift"); },
       "assertion `|left - right| <= tolerance` failed: drift\n  left: 1\n right: 1.5\n  tolerance: 0.25"}},
     {"nan_is_never_near",
      {[] { check_near(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0); },
       "assertion `|left - right| <= tolerance` failed\n  left: nan\n right: 0\n  tolerance: 1"}},
     // An integer and a float are compared exactly, not both as floats.
     {"integer_past_a_float",
      {[] { check_near(100000000.0f, 100000004, 1); },
       "assertion `|left - right| <= tolerance` failed\n  left: 1e+08\n right: 100000004\n  tolerance: 1"}},
     {"integer_that_a_float_rounds",
      {[] { check_near(16777217, 16777216.0f, 0.5f); },
       "assertion `|left - right| <= tolerance` failed\n  left: 16777217\n right: 16777216\n"
       "  tolerance: 0.5"}},
     // 2^63 + 0.25 rounds to 2^63 in every binary type at hand, and is
     // still past a tolerance of 2^63.
     {"difference_past_any_rounding",
      {[] { check_near(std::uint64_t{1} << 63, -0.25, 0x1p63); },
       "assertion `|left - right| <= tolerance` failed\n  left: 9223372036854775808\n right: -0.25\n"
       "  tolerance: 9223372036854775808"}},
     {"differences_at_the_bound",
      {[] {
         // The exact difference is 2^63 - 0.25, just inside the tolerance. The row above has the
         // other sign, 2^63 + 0.25, and fails.
         check_near(std::uint64_t{1} << 63, 0.25, 0x1p63);
         // 2^64 - (2^64 - 1) is exactly 1, and a difference equal to the tolerance passes.
         // Rounding the integer to a double would give 2^64 and a difference of 0.
         check_near(std::numeric_limits<std::uint64_t>::max(), 0x1p64, 1);
         // From -2^63 to 2^63 is 2^64, equal to the tolerance but more than any 64-bit integer
         // holds, so the difference cannot be taken in one.
         check_near(std::numeric_limits<std::int64_t>::min(), 0x1p63, 0x1p64);
       },
       passed}},
     {"float_beside_double_shown_widened",
      {[] { check_near(0.1f, 0.1, 0.0); },
       "assertion `|left - right| <= tolerance` failed\n  left: 0.10000000149011612\n right: 0.1\n"
       "  tolerance: 0"}}}) {
  // The message shows the tolerance as well as both operands, so a change in how numbers are
  // written shows up in all three places.
  RUNNER_EXPECT_EQ(failure_of(row.call), row.message);
}

// The left operand decides what containing means: a text holds a substring or a single character,
// a range holds an equal element. The element may have another type, as 2u is found among longs.
// The optional text follows the head as it does for comparisons.
RUNNER_TABLE_CASE(checks_contains_fails_with_the_message, MessageRow,
                  {{"text_holds_part", {[] { check_contains(std::string("hello world"), "o w"); }, passed}},
                   {"text_holds_char", {[] { check_contains("hello", 'l'); }, passed}},
                   {"range_holds_element",
                    {[] { check_contains(std::vector<long>{1, 2}, 2u); }, passed}},
                   {"text_lacks_part",
                    {[] { check_contains(std::string("hello"), "world", "greeting"); },
                     "assertion `left contains right` failed: greeting\n  left: \"hello\"\n right: \"world\""}},
                   {"range_lacks_element",
                    {[] { check_contains(std::vector<int>{1, 2}, 3); },
                     "assertion `left contains right` failed\n  left: [1, 2]\n right: 3"}}}) {
  RUNNER_EXPECT_EQ(failure_of(row.call), row.message);
}

// A derived type is accepted, as a catch clause would accept it: std::invalid_argument is a
// std::logic_error. std::out_of_range and std::invalid_argument are siblings, so one does not
// stand in for the other. The second argument is the part the message must hold and the third the
// check's own text. What follows "but:" names the thrown type and adds what() when there is one;
// an int has none, so its type stands alone.
RUNNER_TABLE_CASE(
    checks_throws_fails_with_the_message, MessageRow,
    {{"throws_the_type", {[] { check_throws<std::runtime_error>([] { throw std::runtime_error("x"); }); }, passed}},
     {"throws_a_derived_type_with_the_part",
      {[] { check_throws<std::logic_error>([] { throw std::invalid_argument("bad digit"); }, "digit"); }, passed}},
     {"nothing_thrown",
      {[] { check_throws<std::runtime_error>([] {}, "", "parse"); },
       "expected an exception of type std::runtime_error: parse\n  but: nothing was thrown"}},
     {"another_type_thrown",
      {[] { check_throws<std::invalid_argument>([] { throw std::out_of_range("too far"); }); },
       "expected an exception of type std::invalid_argument\n  but: threw std::out_of_range: too far"}},
     {"a_non_exception_thrown",
      {[] { check_throws<std::exception>([] { throw 7; }); },
       "expected an exception of type std::exception\n  but: threw int"}},
     {"message_lacks_the_part",
      {[] { check_throws<std::runtime_error>([] { throw std::runtime_error("disk full"); }, "denied"); },
       "expected an exception of type std::runtime_error\n"
       "  but: the message does not contain \"denied\": disk full"}},
     {"another_type_without_text",
      {[] { check_throws<std::invalid_argument>([] { throw NullWhat(); }); },
       "expected an exception of type std::invalid_argument\n"
       "  but: threw runner::(anonymous namespace)::NullWhat"}}}) {
  RUNNER_EXPECT_EQ(failure_of(row.call), row.message);
}

// The position has to be that of the caller and not of a line inside the check's own code.
RUNNER_CASE(checks_failure_is_at_the_line_and_column_of_the_call) {
  std::uint32_t line = 0;
  const std::optional<RaisedReport> ending = testing_support::case_ending_of([&line] {
    // Both statements must stay on one line, so that __LINE__ names the line of the check. The
    // column expected below counts from this line's start: four spaces, then `line = __LINE__; `
    // up to column 21, check_eq in columns 22 to 29, and the parenthesis in 30. Reformatting the
    // line changes that number.
    line = __LINE__; check_eq(1, 2);
  });
  // The hard form ends the body here when either optional is empty, so the lines below may
  // dereference both.
  RUNNER_CHECK(ending && ending->position);
  RUNNER_EXPECT_EQ(ending->position->file, __FILE__);
  RUNNER_EXPECT_EQ(ending->position->line, line);
  // The column of the call's opening parenthesis.
  RUNNER_EXPECT_EQ(ending->position->column, 30u);
}

// An array beside a pointer compares addresses, as the language does, and
// shows the array as its address.
RUNNER_CASE(checks_array_beside_pointer_compares_and_shows_addresses) {
  // The cast makes the right operand a pointer, so the array on the left decays to the same
  // address and the two are equal.
  RUNNER_EXPECT_EQ(failure_of([] { check_eq(one_two, static_cast<const int*>(one_two)); }), passed);
  // Asking the same pair to differ is what forces a message, and so shows how each side is
  // written.
  const std::optional<std::string> message = failure_of([] { check_ne(one_two, static_cast<const int*>(one_two)); });
  RUNNER_CHECK(message.has_value());
  // The address can change from run to run, so the expected text is built from it with the checks'
  // own show_value.
  const std::string address = show_value(static_cast<const void*>(one_two));
  RUNNER_EXPECT_EQ(*message, "assertion `left != right` failed\n  left: " + address + "\n right: " + address);
}

#if defined(__SIZEOF_INT128__)
// __int128 is an extension of the compiler; __extension__ keeps pedantic builds from warning about
// it. The one-word names also allow the braced form wide_signed{-5}, which a type name of two
// words would not.
__extension__ typedef __int128 wide_signed;
__extension__ typedef unsigned __int128 wide_unsigned;

// 128-bit integers compare by value too, beside any other integer.
RUNNER_CASE(checks_wide_integers_compare_by_value) {
  // All 128 bits set, 2^128 - 1: the value -1 turns into when it is converted to this type.
  const wide_unsigned largest = ~wide_unsigned{0};
  RUNNER_EXPECT_EQ(failure_of([&] {
              // The built-in != would convert -1 to `largest` and find the two equal. The next
              // line would fail as well, as `largest` is not less than itself.
              check_ne(largest, -1);
              check_lt(-1, largest);
              check_gt(largest, wide_signed{-5});
              // Two signed types of different widths: -1 keeps its value in both.
              check_eq(wide_signed{-1}, -1L);
              check_lt(wide_signed{-2}, wide_signed{-1});
                   }),
                   passed);
  // The pair from the first check above, now expected to be equal: the message shows all 39 digits
  // on the left and keeps the sign on the right.
  RUNNER_EXPECT_EQ(failure_of([&] { check_eq(largest, -1); }),
            "assertion `left == right` failed\n  left: 340282366920938463463374607431768211455\n right: -1");
}
#endif

}  // namespace
}  // namespace runner
