// The light texts of the declarations: what they are made from, what they
// convert to, and how they compare and print.
#include "runner/text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace runner {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Where the standard's text types may go, a Text goes (and back); where the
// standard refuses an implicit conversion (a view to an owning string, text
// to a pointer), so does Text.
static_assert(std::is_convertible_v<const char*, Text>);
static_assert(std::is_convertible_v<const std::string&, Text>);
static_assert(std::is_convertible_v<std::string_view, Text>);
static_assert(std::is_convertible_v<Text, std::string_view>);
static_assert(!std::is_convertible_v<Text, std::string>);
static_assert(std::is_constructible_v<std::string, Text>);
static_assert(!std::is_convertible_v<Text, const char*>);
static_assert(!std::is_convertible_v<int, Text>);
static_assert(std::is_convertible_v<const char*, OptionalText>);
static_assert(std::is_convertible_v<std::optional<std::string_view>, OptionalText>);
static_assert(std::is_convertible_v<OptionalText, std::optional<std::string_view>>);

struct MadeRow {
  const char* name;
  Text text;
  std::string_view bytes;
};

TEST(Text, KeepsTheBytesOfWhatItIsMadeFrom) {
  static const std::string owned("owned\0text", 10);
  for (const MadeRow& row : {
           MadeRow{"c_string", "plain", "plain"},
           MadeRow{"null_c_string", static_cast<const char*>(nullptr), ""},
           MadeRow{"empty", Text(), ""},
           MadeRow{"string_with_nul", owned, "owned\0text"sv},
           MadeRow{"view_cut_short", "abcdef"sv.substr(1, 3), "bcd"},
           MadeRow{"pointer_and_length", Text("a\0b", 3), "a\0b"sv},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(std::string_view(row.text), row.bytes);
    EXPECT_EQ(row.text.size(), row.bytes.size());
    EXPECT_EQ(row.text.empty(), row.bytes.empty());
    EXPECT_EQ(std::string(row.text.begin(), row.text.end()), std::string(row.bytes));
  }
}

TEST(Text, RefersToTheTextItIsMadeFromWithoutACopy) {
  const std::string source = "shared";
  const Text text = source;
  EXPECT_EQ(text.data(), source.data());
  const std::string_view view = text;
  EXPECT_EQ(view.data(), source.data());
}

struct CompareRow {
  const char* name;
  Text text;
  bool equal;
};

TEST(Text, ComparesByEveryByteWithTheStandardsTexts) {
  for (const CompareRow& row : {
           CompareRow{"same", "abc", true},
           CompareRow{"shorter", "ab", false},
           CompareRow{"longer", "abcd", false},
           CompareRow{"one_byte_differs", "abd", false},
           CompareRow{"after_a_nul", Text("abc\0x", 5), false},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.text == "abc", row.equal);
    EXPECT_EQ(row.text == "abc"sv, row.equal);
    EXPECT_EQ("abc"sv == row.text, row.equal);
    EXPECT_EQ(row.text == "abc"s, row.equal);
    EXPECT_EQ("abc"s != row.text, !row.equal);
    EXPECT_EQ(row.text == Text("abc"), row.equal);
  }
}

TEST(Text, WritesItsBytesToAStream) {
  std::ostringstream out;
  out << "[" << Text("a\0b", 3) << "]";
  EXPECT_EQ(out.str(), "[a\0b]"s);
}

TEST(OptionalText, HoldsATextOrNothingAndTakesAndGivesTheStandardsOptional) {
  const OptionalText none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none.value_or("other"), "other");
  EXPECT_EQ(std::optional<std::string_view>(none), std::nullopt);

  const OptionalText empty = "";
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(std::optional<std::string_view>(empty), std::optional<std::string_view>(""));

  const std::string message = "not yet";
  const OptionalText from_string = message;
  ASSERT_TRUE(from_string);
  EXPECT_EQ((*from_string).data(), message.data());
  EXPECT_EQ(from_string.value_or("other"), "not yet");

  const OptionalText from_empty_optional = std::optional<std::string_view>();
  EXPECT_FALSE(from_empty_optional.has_value());
  const OptionalText from_optional = std::optional<std::string_view>("later");
  ASSERT_TRUE(from_optional.has_value());
  EXPECT_EQ(*from_optional, "later");
  std::optional<std::string_view> back;
  back = from_optional;
  EXPECT_EQ(back, std::optional<std::string_view>("later"));
}

}  // namespace
}  // namespace runner
