/*
 * Runs `rewrite_literals` on one fixed source text and checks the rewritten text together with the
 * lists of edits made and refused. An edit gives a line, a column, the value the literal should
 * still have and the new value. The cases go from edits that succeed, to edits that no longer fit
 * the text, to several edits of one call.
 */
#include "runner/golden/inline_rewrite.hpp"

#include "runner/expression_checks.hpp"

#include <string>
#include <vector>

namespace runner::golden {
namespace {

// Three calls, two of them on one line, amid text that must stay as it is.
const std::string kSource =
    "// head \"(\" stays\r\n"
    "check(a, \"old a\"); check(b, R\"(old b)\");\r\n"
    "int x = 1;  // check(c, \"not this\")\r\n"
    "  check(c,\n"
    "        \"old \" \"c\");\n"
    "tail\n";

RUNNER_CASE(rewrite_literals_replaces_every_literal_from_the_last_and_keeps_the_rest) {
  // In no particular order: each literal is found in the text as it was.
  const std::vector<InlineEdit> edits = {
      {2, 20, "old b", "new b"},
      {4, 8, "old c", "line one\nline two\n"},
      {2, 6, "old a", "a longer new value with )\" in it"},
  };
  const Rewritten rewritten = rewrite_literals(kSource, edits);
  // The first value contains `)"`, which would end a plain `R"(` literal early, so that one is
  // expected with the delimiter `x`.
  RUNNER_EXPECT_EQ(rewritten.text,
                   "// head \"(\" stays\r\n"
                   "check(a, R\"x(a longer new value with )\" in it)x\"); check(b, R\"(new b)\");\r\n"
                   "int x = 1;  // check(c, \"not this\")\r\n"
                   "  check(c,\n"
                   "        R\"(line one\nline two\n)\");\n"
                   "tail\n");
  RUNNER_EXPECT_EQ(rewritten.made.size(), 3u);
  RUNNER_EXPECT(rewritten.refused.empty());
}

RUNNER_CASE(rewrite_literals_refuses_a_literal_that_changed_since_the_build_and_makes_the_others) {
  const std::vector<InlineEdit> edits = {
      {2, 6, "what the build saw", "new a"},
      {2, 20, "old b", "new b"},
      {9, 1, "old", "new"},
  };
  const Rewritten rewritten = rewrite_literals(kSource, edits);
  RUNNER_CHECK_EQ(rewritten.refused.size(), 2u);
  RUNNER_EXPECT_EQ(rewritten.refused[0].line, 2u);
  RUNNER_EXPECT_EQ(
      rewritten.refused[0].reason,
      "the literal at line 2 is no longer the one the program was compiled with (the file changed since the "
      "build)");
  RUNNER_EXPECT_EQ(rewritten.refused[1].reason, "the file has no line 9");
  std::string expected = kSource;
  // 10 is the length of `R"(old b)"`, quotes and parentheses included.
  expected.replace(expected.find("R\"(old b)\""), 10, "R\"(new b)\"");
  RUNNER_EXPECT_EQ(rewritten.text, expected);
}

RUNNER_CASE(rewrite_literals_one_call_with_one_value_twice_is_written_once_and_with_two_values_not) {
  const Rewritten same = rewrite_literals(kSource, {{2, 6, "old a", "v"}, {2, 6, "old a", "v"}});
  RUNNER_EXPECT_EQ(same.made.size(), 1u);
  RUNNER_EXPECT_NE(same.text.find("check(a, R\"(v)\");"), std::string::npos);

  // Two edits that disagree give a single refusal, and the text stays untouched.
  const Rewritten differing = rewrite_literals(kSource, {{2, 6, "old a", "v"}, {2, 6, "old a", "w"}});
  RUNNER_EXPECT_EQ(differing.text, kSource);
  RUNNER_CHECK_EQ(differing.refused.size(), 1u);
  RUNNER_EXPECT_EQ(differing.refused[0].reason, "the call at line 2 checked different values in this run");
}

}  // namespace
}  // namespace runner::golden
