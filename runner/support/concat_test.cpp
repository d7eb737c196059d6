#include "runner/support/concat.hpp"

#include "runner/expression_checks.hpp"

namespace runner {
namespace {

RUNNER_CASE(concat_joins_the_pieces_in_order) {
  RUNNER_EXPECT_EQ(concat({}), "");
  RUNNER_EXPECT_EQ(concat({"a", "", std::string("bc"), std::string_view("d\0e", 3)}), std::string("abcd\0e", 6));
}

RUNNER_CASE(concat_append_keeps_what_was_there_and_may_quote_it) {
  std::string text = "0123456789";
  text.shrink_to_fit();
  // A piece viewing the text itself, appended while the text must grow.
  append(text, {"|", std::string_view(text).substr(2, 3), "|"});
  RUNNER_EXPECT_EQ(text, "0123456789|234|");
  std::string looped;
  for (int i = 0; i < 1000; ++i) append(looped, {"ab", "c"});
  RUNNER_EXPECT_EQ(looped.size(), 3000u);
  RUNNER_EXPECT_EQ(looped.substr(2997), "abc");
}

}  // namespace
}  // namespace runner
