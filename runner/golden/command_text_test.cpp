#include "runner/golden/command_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"

namespace runner::golden {
namespace {

TEST(CommandText, WordsAreQuotedForAPosixShellOnlyWhereNeeded) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"./golden_cases", "./golden_cases"},
      {"--exact", "--exact"},
      {"a=b,c:d@e%f+g", "a=b,c:d@e%f+g"},
      {"", "''"},
      {"two words", "'two words'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"*", "'*'"},
      {"line\nfeed", "'line\nfeed'"},
  };
  for (const auto& [word, quoted] : rows) EXPECT_EQ(shell_quoted(word), quoted) << word;
}

TEST(CommandText, TheAcceptCommandIsThisProcesssOwnCommandLine) {
  const std::vector<std::string> words = own_command_line();
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0], ::testing::internal::GetArgvs()[0]);
  EXPECT_EQ(accept_command(), "GOLDEN_RECORD=1 " + shell_line(::testing::internal::GetArgvs()));
}

}  // namespace
}  // namespace runner::golden
