#include "runner/support/concat.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(ConcatTest, JoinsThePiecesInOrder) {
  EXPECT_EQ(concat({}), "");
  EXPECT_EQ(concat({"a", "", std::string("bc"), std::string_view("d\0e", 3)}), std::string("abcd\0e", 6));
}

TEST(ConcatTest, AppendKeepsWhatWasThereAndMayQuoteIt) {
  std::string text = "0123456789";
  text.shrink_to_fit();
  // A piece viewing the text itself, appended while the text must grow.
  append(text, {"|", std::string_view(text).substr(2, 3), "|"});
  EXPECT_EQ(text, "0123456789|234|");
  std::string looped;
  for (int i = 0; i < 1000; ++i) append(looped, {"ab", "c"});
  EXPECT_EQ(looped.size(), 3000u);
  EXPECT_EQ(looped.substr(2997), "abc");
}

}  // namespace
}  // namespace runner
