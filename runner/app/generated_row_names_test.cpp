/*
 * Pins the escaping, cutting and numbering of row names, mostly through tables of inputs and
 * expected results that a loop feeds to the function under test.
 */
#include "runner/app/generated_row_names.hpp"

#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner {
namespace {

RUNNER_CASE(safe_row_name_escapes_what_would_break_a_case_name_and_keeps_the_rest) {
  struct Case {
    std::string text;
    std::string name;
  };
  // The literal with the NUL is split after \x07 because the hex escape would otherwise swallow
  // the d and e of "del". Its length, 13, is passed explicitly so that the NUL does not end the
  // text.
  const std::vector<Case> cases{
      {"1,10", "1,10"},
      {"\"two words\",'q'", "\"two words\",'q'"},
      {"\"a\\nb\"", "\"a\\nb\""},  // already escaped by the printers: left alone
      {"line\nbreak\ttab\rcr", "line\\nbreak\\ttab\\rcr"},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "nul\\x00bell\\x07del\\x7f"},
      {"c1\xc2\x85next", "c1\\u{85}next"},
      {"bad\xff\xc3utf8", "bad\\xff\\xc3utf8"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x9c\x93", "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93"},
      {"std::string", "std:string"},
      {"a:::::b::", "a:b:"},
      {"::lead", ":lead"},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto text = note("text ", c.text);
    RUNNER_EXPECT_EQ(safe_row_name(c.text), c.name);
  }
}

RUNNER_CASE(safe_row_name_cuts_a_long_name_at_a_character_and_says_so) {
  // Exactly 100 bytes stay whole, since the limit is tested only when another character follows;
  // the 101st byte brings the ellipsis.
  RUNNER_EXPECT_EQ(safe_row_name(std::string(kLongestRowName, 'x')), std::string(kLongestRowName, 'x'));
  RUNNER_EXPECT_EQ(safe_row_name(std::string(kLongestRowName + 1, 'x')), std::string(kLongestRowName, 'x') + "…");
  // 99 bytes, then a character of two bytes that ends past the limit: kept whole.
  const std::string text = std::string(kLongestRowName - 1, 'x') + "\xc3\xa9\xc3\xa9";
  // The first two-byte character starts at offset 99 and brings the name to 101 bytes; the second
  // then meets the limit and is replaced by the ellipsis.
  RUNNER_EXPECT_EQ(safe_row_name(text), std::string(kLongestRowName - 1, 'x') + "\xc3\xa9…");
}

RUNNER_CASE(unique_row_names_number_repeats_in_row_order_avoiding_names_already_taken) {
  struct Case {
    const char* label;
    std::vector<std::string> names;
    std::vector<std::string> unique;
  };
  // The row with a::b and a:b shows that repeats are judged after escaping. In the last row the
  // second empty name is #3, from its position, not from a count of empty names.
  const std::vector<Case> cases{
      {"all different", {"b", "a", "c"}, {"b", "a", "c"}},
      {"repeats", {"x", "y", "x", "x"}, {"x", "y", "x#2", "x#3"}},
      {"a suffix already taken", {"x", "x#2", "x"}, {"x", "x#2", "x#3"}},
      {"repeats once made safe", {"a::b", "a:b", "a\nb", "a\\nb"}, {"a:b", "a:b#2", "a\\nb", "a\\nb#2"}},
      {"empty names take their row's number", {"", "x", ""}, {"#1", "x", "#3"}},
  };
  for (const Case& c : cases) {
    auto label = note(c.label);
    RUNNER_EXPECT_EQ(unique_row_names(c.names), c.unique);
  }
}

}  // namespace
}  // namespace runner
