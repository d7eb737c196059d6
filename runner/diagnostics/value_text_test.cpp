// How the checks show values: one row per kind, in the order of precedence.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "runner/checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace value_text_test {

// A type with a printer, an operator<< and an enum value: the printer wins.
enum class Colour : std::uint8_t { red = 7 };
// Has no operator<<, so its expected text can only come from the Printer specialization below.
struct Point {
  int x, y;
};
struct Streamed {
  int n;
};
// Has no printer, no operator<< and no built-in form, so it reaches the last resort: a placeholder
// followed by the demangled type name.
struct Opaque {};

// The stream operators stand in the namespace of their types, so that argument-dependent lookup
// finds them from templates in namespace runner.
std::ostream& operator<<(std::ostream& out, const Streamed& value) { return out << "Streamed#" << value.n; }
// The text differs from the underlying value 7, so the row for Colour can tell which of the two
// forms was used.
std::ostream& operator<<(std::ostream& out, Colour) { return out << "streamed colour"; }
enum Plain { plain_three = 3 };

// Enumerations of one byte: as numbers, not as the characters their bases
// would stream as, unless an operator<< names them.
enum Letter : char { letter_a = 'A' };
enum Small : std::uint8_t { small_seven = 7 };
enum Named : char { named_one = 1 };
std::ostream& operator<<(std::ostream& out, Named) { return out << "named one"; }

// A range whose elements are of its own type, shown through operator<<.
struct SelfRange {
  // A range of one element, the object itself. Showing it element by element would meet the same
  // type again at each level and never end.
  const SelfRange* begin() const { return this; }
  const SelfRange* end() const { return this + 1; }
};
std::ostream& operator<<(std::ostream& out, const SelfRange&) { return out << "self"; }


}  // namespace value_text_test

// A specialization must be declared before the first use that would instantiate the primary
// template, so both printers stand ahead of the table.
template <>
struct runner::Printer<value_text_test::Point> {
  static std::string print(const value_text_test::Point& point) {
    return "<" + std::to_string(point.x) + "|" + std::to_string(point.y) + ">";
  }
};

// A printer also takes precedence over a built-in form.
template <>
struct runner::Printer<std::vector<char>> {
  // Without this specialization the vector would be shown as a range of quoted characters; the
  // size in the text proves that the printer was chosen.
  static std::string print(const std::vector<char>& bytes) { return std::to_string(bytes.size()) + " bytes"; }
};

namespace runner {
namespace {

using namespace value_text_test;

// How a row shows its values (called in the case, not before main runs),
// and the text expected.
struct ValueRow {
  // Only a lambda without captures converts to this pointer, so the values that rows share are at
  // namespace scope rather than local.
  std::string (*shown)();
  std::string expected;
};

std::vector<int> counting(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(i);
  return values;
}

// The brackets are left to the caller, so that the count of omitted elements can be put before the
// closing one. For 3 the result is "0, 1, 2".
std::string counted_list(int shown) {
  std::string text;
  for (int i = 0; i < shown; ++i) text += (i ? ", " : "") + std::to_string(i);
  return text;
}

// Typed as a pointer to characters, since a bare nullptr has a type of its own and is tested in a
// separate row. Reading it as text would dereference null.
const char* const null_text = nullptr;
const int array[] = {1, 2};

// Ranges are shown up to 32 elements: 32 appear whole, while 40 end with a count of 40 - 32 = 8.
// Strings and characters inside containers keep their quotes and escapes. Adjacent results are
// joined without a separator in several rows, so "-5200" is -5 followed by 200, and "truefalse" is
// two values.
RUNNER_TABLE_CASE(
    value_text_shows_the_value_byte_for_byte, ValueRow,
    {{"printer",
      {[] {
         return show_value(Point{1, -2});
       },
       "<1|-2>"}},
     {"printer_before_built_in",
      {[] {
         return show_value(std::vector<char>{'a', 'b'});
       },
       "2 bytes"}},
     {"bool", {[] { return show_value(true) + show_value(false); }, "truefalse"}},
     {"char_quoted_and_escaped",
      {[] { return show_value('a') + show_value('\'') + show_value('\n') + show_value('\xff'); },
       "'a''\\'''\\n''\\xff'"}},
     {"wide_char_as_its_character",
      {[] { return show_value(U'\u00e9') + show_value(char32_t{0xD800}); }, "'\xc3\xa9''\\u{d800}'"}},
     {"small_integers_are_numbers",
      {[] { return show_value(std::int8_t{-5}) + show_value(std::uint8_t{200}); }, "-5200"}},
     {"integer_limits",
      {[] {
         // The magnitude of the lowest value, 2^63, does not fit in long long. It is formed in
         // unsigned arithmetic, because negating the signed value would overflow.
         return show_value(std::numeric_limits<long long>::min()) + " " +
                show_value(std::numeric_limits<unsigned long long>::max());
       },
       "-9223372036854775808 18446744073709551615"}},
     {"floating_point_shortest",
      {[] {
         // The float must be converted as a float: widened to double first, 0.1f would need many
         // more digits than "0.1" to read back exactly. Negative zero keeps its sign, and 2.0 has
         // no fraction.
         return show_value(0.1) + " " + show_value(0.1f) + " " + show_value(1e100) + " " + show_value(-0.0) + " " +
                show_value(2.0);
       },
       "0.1 0.1 1e+100 -0 2"}},
     {"floating_point_reads_back_exactly", {[] { return show_value(0.1 + 0.2); }, "0.30000000000000004"}},
     {"string_escaped",
      {[] { return show_value(std::string("tab\there \"q\" \\ \x1b[0m\n\xc3\xa9\xff")); },
       "\"tab\\there \\\"q\\\" \\\\ \\x1b[0m\\n\xc3\xa9\\xff\""}},
     {"string_with_nul", {[] { return show_value(std::string("a\0b", 3)); }, "\"a\\x00b\""}},
     {"string_view_and_literal",
      {[] { return show_value(std::string_view("sv")) + show_value("lit"); }, "\"sv\"\"lit\""}},
     {"null_char_pointer", {[] { return show_value(null_text); }, "nullptr"}},
     {"nullptr", {[] { return show_value(nullptr); }, "nullptr"}},
     {"pointer_as_hex_address",
      {[] { return show_value(reinterpret_cast<const void*>(std::uintptr_t{0xfedcba9876543210})); },
       "0xfedcba9876543210"}},
     {"optional",
      {[] { return show_value(std::optional<int>()) + " " + show_value(std::optional<std::string>("x")); },
       "none \"x\""}},
     {"variant", {[] { return show_value(std::variant<int, std::string>("v")); }, "\"v\""}},
     {"pair_and_tuple",
      {[] { return show_value(std::pair(1, 'c')) + show_value(std::tuple("s", 2.5, false)); },
       "(1, 'c')(\"s\", 2.5, false)"}},
     {"range_and_array",
      {[] {
         return show_value(std::vector<std::string>{"a", "b"}) + show_value(array);
       },
       "[\"a\", \"b\"][1, 2]"}},
     {"empty_range", {[] { return show_value(std::vector<int>()); }, "[]"}},
     {"range_of_32_whole", {[] { return show_value(counting(32)); }, "[" + counted_list(32) + "]"}},
     {"long_range_cut_short", {[] { return show_value(counting(40)); }, "[" + counted_list(32) + ", … (8 more)]"}},
     {"map",
      {[] {
         return show_value(std::map<std::string, std::vector<int>>{{"k", {1}}, {"l", {}}});
       },
       "{\"k\": [1], \"l\": []}"}},
     {"operator_stream", {[] { return show_value(Streamed{4}); }, "Streamed#4"}},
     {"operator_stream_before_enum", {[] { return show_value(Colour::red); }, "streamed colour"}},
     {"enum_as_underlying_value", {[] { return show_value(plain_three); }, "3"}},
     {"one_byte_enums_as_numbers_unless_streamed",
      {[] { return show_value(letter_a) + " " + show_value(small_seven) + " " + show_value(named_one); },
       "65 7 named one"}},
     {"nested_optionals_tell_their_levels_apart",
      {[] {
         // The outer optional is empty, then holds an empty one, then holds a 3. Without the
         // "some" wrapper the first two would both read "none".
         return show_value(std::optional<std::optional<int>>()) + " " +
                show_value(std::optional<std::optional<int>>(std::optional<int>())) + " " +
                show_value(std::optional<std::optional<int>>(3));
       },
       "none some(none) some(3)"}},
     // A path's elements are paths: shown as its text, not element by element.
     {"range_of_itself_as_its_text",
      {[] { return show_value(std::filesystem::path("/tmp/a b\n")); }, "\"/tmp/a b\\n\""}},
     {"range_of_itself_streamed", {[] { return show_value(SelfRange{}); }, "self"}},
     {"no_printer", {[] { return show_value(Opaque{}); }, "{?} value_text_test::Opaque"}}}) {
  // The conversion runs here, inside the case, and its result is compared whole with the expected
  // bytes.
  RUNNER_EXPECT_EQ(row.shown(), row.expected);
}

#if defined(__SIZEOF_INT128__)
// The __extension__ marker keeps pedantic builds from warning about a type that is not standard
// C++.
__extension__ typedef __int128 wide_signed;
__extension__ typedef unsigned __int128 wide_unsigned;

RUNNER_CASE(value_text_shows_wide_integers_whole) {
  // The bit is set in the unsigned type and then converted, which gives -2^127, the lowest value;
  // its magnitude has no signed counterpart.
  RUNNER_EXPECT_EQ(show_value(static_cast<wide_signed>(static_cast<wide_unsigned>(1) << 127)),
                   "-170141183460469231731687303715884105728");
  // 2^128 - 1 is the longest magnitude, 39 digits, and so comes closest to filling the 40-byte
  // buffer of append_wide.
  RUNNER_EXPECT_EQ(show_value(~static_cast<wide_unsigned>(0)), "340282366920938463463374607431768211455");
  // Zero must still give one digit, which is why append_wide writes a digit before it tests
  // whether anything is left.
  RUNNER_EXPECT_EQ(show_value(wide_signed{0}) + " " + show_value(wide_signed{-12}), "0 -12");
}
#endif

}  // namespace
}  // namespace runner
