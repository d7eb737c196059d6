#include "runner/golden/normalisers.hpp"

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

#include <pthread.h>

#include <regex>
#include <string>

namespace runner::golden {
namespace {

RUNNER_CASE(normalisers_literal_replaces_every_occurrence_left_to_right) {
  RUNNER_EXPECT_EQ(literal_normaliser("aa", "b")("aaaaa/aa"), "bba/b");
  RUNNER_EXPECT_EQ(literal_normaliser("", "x")("keep"), "keep");
}

RUNNER_CASE(normalisers_pattern_matches_within_lines_only) {
  const Normaliser times = pattern_normaliser("[0-9]+(\\.[0-9]+)?s", "<time>");
  RUNNER_EXPECT_EQ(times("took 0.25s\nand 3s\n\nend"), "took <time>\nand <time>\n\nend");
  // A class that also takes line feeds still stops at each line's end.
  RUNNER_EXPECT_EQ(pattern_normaliser("[^#]+", "L")("ab\ncd\n#\n"), "L\nL\n#\n");
}

// A pattern, a replacement and the lines it is tried on.
struct PatternRow {
  const char* pattern;
  const char* replacement;
};

// The supported syntax reads as ECMAScript reads it: each pattern replaces
// as std::regex_replace does on every line (its recursion is harmless on
// lines this short).
RUNNER_CASE(normalisers_pattern_replaces_as_ecma_script_does) {
  const PatternRow rows[] = {
      {"a|ab", "<$&>"},  // the first alternative that matches wins
      {"ab|a", "<$&>"},
      {"(a+)(b*)", "[$2$1]"},  // groups, in any order
      {"a+?", "<$&>"},         // lazy
      {"(a|b)*?c", "<$1>"},
      {"x*", "-"},  // empty matches between every byte
      {"a*", "-"},
      {"\\b", "|"},
      {"\\B", "|"},
      {"^a|b$", "#"},
      {"[^a-c]+", "_"},
      {"[\\d.]+", "N"},
      {"[[:alpha:]_][[:alnum:]_]*", "id"},
      {"\\w+\\s\\W", "<$&>"},
      {"[a-]x|[-a]y", "!"},
      {"a{2}|b{1,2}|c{2,}?", "<$&>"},
      {"(?:ab){1,2}", "<$&>"},
      {".", "."},  // not a carriage return
      {"\\x41\\t\\.", "<$&>"},
      {"(x)?a", "[$1]"},  // a group that took no part is empty
      {"(a)(b)?", "$`|$'|$$|$3|$12|$"},
      {"((a)|b)+", "<$1$2>"},
      {"", "^"},
  };
  const std::string lines[] = {
      "",     "a",          "ab",         "aab b abc", "xaaabbbc", "cab-ay ax AB\t.", "foo_1 bar.2 3.5",
      "a\rb", "aabbbbcccc", "A\t. ababab"};
  for (const PatternRow& row : rows) {
    const Normaliser normaliser = pattern_normaliser(row.pattern, row.replacement);
    const std::regex expression(row.pattern, std::regex::ECMAScript);
    for (const std::string& line : lines) {
      auto trace = runner::note(std::string(row.pattern) + " on \"" + line + "\"");
      RUNNER_EXPECT_EQ(normaliser(line + "\n"), std::regex_replace(line, expression, row.replacement) + "\n");
    }
  }
}

RUNNER_CASE(normalisers_patterns_the_engine_would_read_differently_are_refused_with_the_reason) {
  const struct {
    const char* pattern;
    const char* reason;
  } rows[] = {
      {"(a)\\1", "at offset 3: back-references are not supported"},
      {"a(?=b)", "at offset 1: look-ahead (?= and (?! is not supported"},
      {"(?<x>a)", "look-behind and named groups are not supported"},
      {"\\u00e9", "\\u escapes are not supported"},
      {"[[=a=]]", "[= and [. in brackets are not supported"},
      {"\\q", "an unknown escape \\q"},
      {"\\012", "an octal escape is not supported"},
      {"(", "a ( that is never closed"},
      {"a)", "at offset 1: a ) that closes no group"},
      {"x[ab", "at offset 1: a [ that is never closed"},
      {"*a", "at offset 0: nothing to repeat"},
      {"a**", "nothing to repeat"},
      {"^*", "an assertion cannot be repeated"},
      {"a{2,1}", "maximum is below its minimum"},
      {"a{x}", "a malformed repetition count (write \\{ for a literal brace)"},
      {"[z-a]", "a range whose end comes before its start"},
      {"[[:alfa:]]", "an unknown class name [:alfa:]"},
      {"(a{1000}){1000}", "more than 100000 steps"},
  };
  for (const auto& row : rows) {
    auto trace = runner::note(row.pattern);
    try {
      pattern_normaliser(row.pattern, "x");
      runner::expect(false, "accepted");
    } catch (const PatternError& error) {
      RUNNER_EXPECT_NE(std::string(error.what()).find(std::string("pattern \"") + row.pattern + "\""),
                       std::string::npos, error.what());
      RUNNER_EXPECT_NE(std::string(error.what()).find(row.reason), std::string::npos, error.what());
    }
  }
}

// Runs normalisers over long lines on a thread with a small stack, as a
// case's thread may have: a matcher that recursed per byte would overflow it.
void* normalise_long_lines(void* result) {
  std::string& out = *static_cast<std::string*>(result);
  const std::string letters(100'000, 'q');
  std::string paths;
  for (int i = 0; i < 10'000; ++i) paths += "/tmp/x" + std::to_string(i) + " ";
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "line\n";
  out = pattern_normaliser("[a-z]+", "W")(letters) + "|" + pattern_normaliser("/tmp/[^ ]*", "T")(paths).substr(0, 6) +
        "|" + std::to_string(pattern_normaliser("[^#]+", "L")(lines).size()) + "|" +
        pattern_normaliser("(a+)+$", "A")(std::string(30, 'a') + "!");
  return nullptr;
}

RUNNER_CASE(normalisers_pattern_on_long_lines_stays_within_a_small_stack_and_linear_time) {
  pthread_attr_t attributes;
  RUNNER_CHECK_EQ(pthread_attr_init(&attributes), 0);
  RUNNER_CHECK_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  std::string result;
  pthread_t thread;
  RUNNER_CHECK_EQ(pthread_create(&thread, &attributes, normalise_long_lines, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // `(a+)+$` finds no end of line after the a's: a backtracking matcher
  // tries every way to split them, 2^30 of them.
  RUNNER_EXPECT_EQ(result, "W|T T T |200000|" + std::string(30, 'a') + "!");
}

}  // namespace
}  // namespace runner::golden
