// The light texts of the declarations: what they are made from, what they
// convert to, and how they compare and print.
#include "runner/text.hpp"

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Where the standard's text types may go, a Text goes (and back); where the
// standard refuses an implicit conversion (a view to an owning string, text
// to a pointer), so does Text.
static_assert(std::is_convertible_v<const char*, Text>);
// Accepted through data() and size(), without a constructor for std::string in particular.
static_assert(std::is_convertible_v<const std::string&, Text>);
static_assert(std::is_convertible_v<std::string_view, Text>);
static_assert(std::is_convertible_v<Text, std::string_view>);
// An owning string has c_str(), which text_view_type rules out, so the conversion operator does
// not apply.
static_assert(!std::is_convertible_v<Text, std::string>);
// Asked for explicitly, the copy is made by the string's own constructor for types that convert to
// a std::string_view. That constructor refuses types that also convert to const char*, so the next
// assertion matters to this one.
static_assert(std::is_constructible_v<std::string, Text>);
static_assert(!std::is_convertible_v<Text, const char*>);
static_assert(!std::is_convertible_v<int, Text>);
static_assert(std::is_convertible_v<const char*, OptionalText>);
static_assert(std::is_convertible_v<std::optional<std::string_view>, OptionalText>);
static_assert(std::is_convertible_v<OptionalText, std::optional<std::string_view>>);

// The length is given because a plain C string would end at the NUL: 5 + 1 + 4 = 10 bytes. At
// namespace scope it outlives the table rows that refer to it.
const std::string kOwned("owned\0text", 10);

// Both members only refer to bytes, so a row must be made from literals or from kOwned, never from
// a temporary string.
struct MadeRow {
  Text text;
  std::string_view bytes;
};

// In "view_cut_short" the character after "bcd" is "e", not a NUL, so the length has to come from
// size().
RUNNER_TABLE_CASE(text_keeps_the_bytes_of_what_it_is_made_from, MadeRow,
                  {{"c_string", {"plain", "plain"}},
                   {"null_c_string", {static_cast<const char*>(nullptr), ""}},
                   {"empty", {Text(), ""}},
                   {"string_with_nul", {kOwned, "owned\0text"sv}},
                   {"view_cut_short", {"abcdef"sv.substr(1, 3), "bcd"}},
                   {"pointer_and_length", {Text("a\0b", 3), "a\0b"sv}}}) {
  RUNNER_EXPECT_EQ(std::string_view(row.text), row.bytes);
  RUNNER_EXPECT_EQ(row.text.size(), row.bytes.size());
  RUNNER_EXPECT_EQ(row.text.empty(), row.bytes.empty());
  RUNNER_EXPECT_EQ(std::string(row.text.begin(), row.text.end()), std::string(row.bytes));
}

RUNNER_CASE(text_refers_to_the_text_it_is_made_from_without_a_copy) {
  const std::string source = "shared";
  const Text text = source;
  // The casts to void pointers make this a comparison of addresses; equal characters at another
  // place would not pass.
  RUNNER_EXPECT_EQ(static_cast<const void*>(text.data()), static_cast<const void*>(source.data()));
  const std::string_view view = text;
  RUNNER_EXPECT_EQ(static_cast<const void*>(view.data()), static_cast<const void*>(source.data()));
}

struct CompareRow {
  Text text;
  bool equal;
};

// "after_a_nul" has five bytes against three. A comparison that stopped at the NUL would call them
// equal.
RUNNER_TABLE_CASE(text_compares_by_every_byte_with_the_standards_texts, CompareRow,
                  {{"same", {"abc", true}},
                   {"shorter", {"ab", false}},
                   {"longer", {"abcd", false}},
                   {"first_byte_differs", {"xbc", false}},
                   {"last_byte_differs", {"abd", false}},
                   {"after_a_nul", {Text("abc\0x", 5), false}}}) {
  RUNNER_EXPECT_EQ(row.text == "abc", row.equal);
  RUNNER_EXPECT_EQ(row.text == "abc"sv, row.equal);
  // With the Text on the right, the language tries the same operator with its operands swapped; !=
  // below is likewise derived from ==.
  RUNNER_EXPECT_EQ("abc"sv == row.text, row.equal);
  RUNNER_EXPECT_EQ(row.text == "abc"s, row.equal);
  RUNNER_EXPECT_EQ("abc"s != row.text, !row.equal);
  RUNNER_EXPECT_EQ(row.text == Text("abc"), row.equal);
}

RUNNER_CASE(text_writes_its_bytes_to_a_stream) {
  std::ostringstream out;
  // The count 3 carries the NUL through to the stream, and the s suffix keeps it in the expected
  // string.
  out << "[" << Text("a\0b", 3) << "]";
  RUNNER_EXPECT_EQ(out.str(), "[a\0b]"s);
}

RUNNER_CASE(optional_text_holds_a_text_or_nothing_and_takes_and_gives_the_standards_optional) {
  const OptionalText none;
  RUNNER_EXPECT(!none.has_value());
  RUNNER_EXPECT_EQ(std::string_view(none.value_or("other")), "other");
  RUNNER_EXPECT_EQ(std::optional<std::string_view>(none), std::nullopt);

  // An empty text is still a text: it must not turn into nothing on the way in or out.
  const OptionalText empty = "";
  RUNNER_CHECK(empty.has_value());
  RUNNER_EXPECT_EQ(std::optional<std::string_view>(empty), std::optional<std::string_view>(""));

  const std::string message = "not yet";
  const OptionalText from_string = message;
  RUNNER_CHECK(static_cast<bool>(from_string));
  // Going through the optional copies no characters either, so message must outlive from_string.
  RUNNER_EXPECT_EQ(static_cast<const void*>((*from_string).data()), static_cast<const void*>(message.data()));
  RUNNER_EXPECT_EQ(std::string_view(from_string.value_or("other")), "not yet");

  // Takes the constructor for optionals, so an empty one becomes nothing instead of an empty text.
  const OptionalText from_empty_optional = std::optional<std::string_view>();
  RUNNER_EXPECT(!from_empty_optional.has_value());
  // The temporary optional is gone after this line, but the literal it referred to remains, and
  // just its pointer and length were kept.
  const OptionalText from_optional = std::optional<std::string_view>("later");
  RUNNER_CHECK(from_optional.has_value());
  RUNNER_EXPECT_EQ(std::string_view(*from_optional), "later");
  std::optional<std::string_view> back;
  // Assigning to an existing optional has to work as well as making a new one.
  back = from_optional;
  RUNNER_EXPECT_EQ(back, std::optional<std::string_view>("later"));
}

}  // namespace
}  // namespace runner
