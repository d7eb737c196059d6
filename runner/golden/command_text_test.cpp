/*
 * Checks the quoting of single words against a table, and the accept command against the command
 * line of the running test process.
 */
#include "runner/golden/command_text.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "runner/golden.hpp"
#include "runner/expression_checks.hpp"

namespace runner::golden {
namespace {

RUNNER_CASE(command_text_words_are_quoted_for_a_posix_shell_only_where_needed) {
  // The first three rows hold between them each punctuation mark that may stay bare; the later
  // rows need quotes for being empty or for a blank, a quote, an expansion, a pattern or a line
  // feed.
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
  for (const auto& [word, quoted] : rows) RUNNER_EXPECT_EQ(shell_quoted(word), quoted, word);
}

RUNNER_CASE(command_text_the_accept_command_is_this_processs_own_command_line) {
  const std::vector<std::string> words = own_command_line();
  // An unreadable command line gives an empty list, which has no words[0].
  RUNNER_CHECK(!(words.empty()));
  // The first word names this very program, as it was started.
  RUNNER_EXPECT(std::filesystem::equivalent(words[0], "/proc/self/exe"));
  RUNNER_EXPECT_EQ(accept_command(), "GOLDEN_RECORD=1 " + shell_line(words));
}

}  // namespace
}  // namespace runner::golden
