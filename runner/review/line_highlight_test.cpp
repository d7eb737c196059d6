#include "runner/review/line_highlight.hpp"

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

#include <string>

namespace runner::review {
namespace {

// The parts written back as one text, marked parts in brackets.
std::string bracketed(const std::vector<LinePart>& parts) {
  std::string text;
  for (const LinePart& part : parts) text += part.marked ? "[" + std::string(part.text) + "]" : std::string(part.text);
  return text;
}

RUNNER_CASE(line_highlight_marks_the_words_and_characters_that_differ_on_each_side) {
  struct Row {
    const char* removed;
    const char* added;
    const char* removed_marks;
    const char* added_marks;
  };
  const Row rows[] = {
      {"2 lines, 4 words: total", "2 lines, 3 words: total", "2 lines, [4] words: total", "2 lines, [3] words: total"},
      // Whole words, not the letters they share.
      {"Hello, Ada", "Hello, Adam", "Hello, [Ada]", "Hello, [Adam]"},
      // Something only added, or only removed, marks one side.
      {"Hello, Ada", "Hello, Ada!", "Hello, Ada", "Hello, Ada[!]"},
      {"a  b", "a b", "a[  ]b", "a[ ]b"},
      // A multi-byte character is part of a word, never cut.
      {"prix: 5\u20ac", "prix: 6\u20ac", "prix: [5\u20ac]", "prix: [6\u20ac]"},
      // Lines that share nothing but spaces are left unmarked.
      {"alpha beta", "gamma delta", "alpha beta", "gamma delta"},
      {"", "new", "", "new"},
  };
  for (const Row& row : rows) {
    auto trace = runner::note(row.removed, " -> ", row.added);
    const LinePairMarks marks = mark_line_changes(row.removed, row.added);
    RUNNER_EXPECT_EQ(bracketed(marks.removed), row.removed_marks);
    RUNNER_EXPECT_EQ(bracketed(marks.added), row.added_marks);
  }
}

RUNNER_CASE(line_highlight_parts_view_the_lines_and_very_long_lines_are_left_whole) {
  const std::string removed = "x = 1; y = 2;";
  const std::string added = "x = 1; y = 3;";
  const LinePairMarks marks = mark_line_changes(removed, added);
  for (const LinePart& part : marks.removed) {
    // Compared as addresses: the parts point into the line itself.
    RUNNER_EXPECT(part.text.data() >= removed.data());
    RUNNER_EXPECT(part.text.data() + part.text.size() <= removed.data() + removed.size());
  }

  std::string long_removed, long_added;
  for (std::size_t i = 0; i <= kHighlightWordLimit; ++i) {
    long_removed += "w" + std::to_string(i) + " ";
    long_added += "w" + std::to_string(i == 7 ? 0 : i) + " ";
  }
  const LinePairMarks whole = mark_line_changes(long_removed, long_added);
  RUNNER_CHECK_EQ(whole.removed.size(), 1u);
  RUNNER_EXPECT(!(whole.removed[0].marked));
  RUNNER_EXPECT_EQ(whole.added[0].text, long_added);
}

}  // namespace
}  // namespace runner::review
