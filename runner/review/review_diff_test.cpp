/*
 * Checks the review diff by turning its lines into plain strings and comparing them with the
 * expected text. The first two cases go through rendering(), which shows tones and marked parts.
 * The binary comparison goes through plain_text() instead, where neither is visible.
 */
#include "runner/review/review_diff.hpp"

#include "runner/expression_checks.hpp"

#include <string>

namespace runner::review {
namespace {

// Each line as its tone's letter and its parts, marked parts in brackets.
std::string rendering(const ReviewDiff& diff) {
  std::string text;
  for (const ShownLine& line : diff.lines) {
    // Indexes the letters by the enumerator's position, so their order must match Tone's: Heading
    // is 'H', Removed is '-'. Reordering Tone would silently change the letters.
    text += "HhC-+"[static_cast<int>(line.tone)];
    text += ' ';
    for (const LinePart& part : line.parts)
      text += part.marked ? "[" + std::string(part.text) + "]" : std::string(part.text);
    text += '\n';
  }
  return text;
}

RUNNER_CASE(review_diff_pairs_removed_with_added_lines_and_marks_their_changes) {
  // "two 2" pairs with "two 20" and "three 3" with "three 30"; "extra" has no removed partner, so
  // nothing in it is marked.
  const ReviewDiff diff =
      review_diff("g/a.stdout", std::string("one\ntwo 2\nthree 3\nfour\n"), "one\ntwo 20\nthree 30\nextra\nfour\n");
  RUNNER_EXPECT_EQ(rendering(diff),
                   "H g/a.stdout (- golden file, + pending value)\n"
                   "h @@ -1,4 +1,5 @@\n"
                   "C  one\n"
                   "- -two [2]\n"
                   "- -three [3]\n"
                   "+ +two [20]\n"
                   "+ +three [30]\n"
                   "+ +extra\n"
                   "C  four\n");
}

RUNNER_CASE(review_diff_shows_trailing_spaces_and_new_files_and_equal_values) {
  // The paired lines differ only in trailing spaces, which are made visible.
  RUNNER_EXPECT_EQ(rendering(review_diff("t", std::string("end\n"), "end  \n")),
                   "H t (- golden file, + pending value)\nh @@ -1,1 +1,1 @@\n- -end\n+ +end[\u23b5\u23b5]\n");
  // With no golden file the old range is 0,0, and the missing final line feed gives a note in the
  // header tone.
  RUNNER_EXPECT_EQ(
      rendering(review_diff("n", std::nullopt, "a\nb")),
      "H n (new golden file, + pending value)\nh @@ -0,0 +1,2 @@\n+ +a\n+ +b\nh \\ No newline at end of file\n");
  RUNNER_EXPECT_EQ(rendering(review_diff("same", std::string("x\n"), "x\n")),
                   "H same (the pending value equals the golden file)\n");
  // The explicit length 2 keeps the leading zero byte, at which a plain C string would end.
  RUNNER_EXPECT_EQ(plain_text(review_diff("b", std::string("\0\x02", 2), std::string("\0\x03", 2)).lines),
                   "b (- golden file, + pending value)\nexpected: 2 bytes\n  actual: 2 bytes\n"
                   "first difference at offset 1 (0x1)\nexpected at 0x0: 00 02 (end)\n  actual at 0x0: 00 03 (end)\n");
}

}  // namespace
}  // namespace runner::review
