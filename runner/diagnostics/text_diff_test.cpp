/*
 * Holds the shown difference between two texts to its exact bytes, so a changed hunk header,
 * escape or count fails a case. Small inputs are rows of one table that goes through difference,
 * which picks the line form or the byte form from the inputs. Inputs of thousands of lines or
 * millions of bytes have cases of their own that call line_diff directly. Generated numbered lines
 * serve as inputs and as parts of the expected texts, so a line's content also tells its line
 * number.
 */
#include "runner/diagnostics/text_diff.hpp"

#include <string>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

// "prefix1\n" ... "prefixN\n", or from `first` on.
std::string numbered_lines(std::string_view prefix, int count, int first = 1) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += std::string(prefix) + std::to_string(i) + "\n";
  return text;
}

// Two texts and the difference shown between them.
struct DiffRow {
  std::string expected;
  std::string actual;
  std::string diff;
};

// The whole diff would have 1 + 250 = 251 lines, and 251 - 200 leaves 51 to count. Numbering
// starts at 0, so the last line shown is "+l198".
std::string capped_diff() {
  // One header and 250 added lines: the header and 199 of them are shown.
  return "@@ -0,0 +1,250 @@\n" + numbered_lines("+l", 199, 0) + "… (51 more diff lines)\n";
}

RUNNER_TABLE_CASE(
    text_diff_shows_the_difference_byte_for_byte, DiffRow,
    {{"equal", {"a\nb\n", "a\nb\n", ""}},
     {"change_in_the_middle",
      {numbered_lines("", 9), "1\n2\n3\n4\nfive\n6\n7\n8\n9\n",
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"}},
     {"insert_at_start", {"a\nb\n", "new\na\nb\n", "@@ -1,2 +1,3 @@\n+new\n a\n b\n"}},
     {"delete_at_end", {"a\nb\nc\nd\ne\n", "a\nb\nc\nd\n", "@@ -2,4 +2,3 @@\n b\n c\n d\n-e\n"}},
     {"repeated_lines_are_shared", {"a\nb\na\nb\n", "b\na\nb\n", "@@ -1,4 +1,3 @@\n-a\n b\n a\n b\n"}},
     {"into_empty", {"", "x\n", "@@ -0,0 +1,1 @@\n+x\n"}},
     {"far_changes_make_two_hunks",
      {numbered_lines("", 20), "1\nTWO\n" + numbered_lines("", 12, 3) + "FIFTEEN\n" + numbered_lines("", 5, 16),
       "@@ -1,5 +1,5 @@\n 1\n-2\n+TWO\n 3\n 4\n 5\n"
       "@@ -12,7 +12,7 @@\n 12\n 13\n 14\n-15\n+FIFTEEN\n 16\n 17\n 18\n"}},
     {"near_changes_share_a_hunk",
      {numbered_lines("", 12), "1\nTWO\n" + numbered_lines("", 6, 3) + "NINE\n10\n11\n12\n",
       "@@ -1,12 +1,12 @@\n 1\n-2\n+TWO\n 3\n 4\n 5\n 6\n 7\n 8\n-9\n+NINE\n 10\n 11\n 12\n"}},
     {"carriage_return_shown", {"a\r\nb\r\n", "a\r\nB\r\n", "@@ -1,2 +1,2 @@\n a\\r\n-b\\r\n+B\\r\n"}},
     {"control_bytes_escaped",
      {"tab here\nbell\n", "tab\there\n\x1b[31mbell\x7f\n",
       "@@ -1,2 +1,2 @@\n-tab here\n-bell\n+tab\\there\n+\\x1b[31mbell\\x7f\n"}},
     {"backslash_escaped_so_it_differs_from_a_tab", {"a\\tb\n", "a\tb\n", "@@ -1,1 +1,1 @@\n-a\\\\tb\n+a\\tb\n"}},
     {"long_line_cut_at_a_character",
      {std::string(999, 'x') + "\xc3\xa9tail\n", "short\n",
       "@@ -1,1 +1,1 @@\n-" + std::string(999, 'x') + "… (6 more bytes)\n+short\n"}},
     {"expected_lacks_final_line_feed",
      {"a\nb", "a\nb\n", "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"}},
     {"actual_lacks_final_line_feed",
      {"a\nb\n", "a\nb", "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"}},
     {"capped_at_200_lines", {"", numbered_lines("l", 250, 0), capped_diff()}},
     {"binary_excerpt",
      {std::string("0123456789\0bcdefghijklmn", 24), std::string("0123456789\0bcXefghijklmn", 24),
       "expected: 24 bytes\n  actual: 24 bytes\nfirst difference at offset 13 (0xd)\n"
       "expected at 0x5: 35 36 37 38 39 00 62 63 64 65 66 67 68 69 6a 6b\n"
       "  actual at 0x5: 35 36 37 38 39 00 62 63 58 65 66 67 68 69 6a 6b\n"}},
     {"binary_when_one_side_is_not_utf8",
      {"ab", "a\xff",
       "expected: 2 bytes\n  actual: 2 bytes\nfirst difference at offset 1 (0x1)\n"
       "expected at 0x0: 61 62 (end)\n  actual at 0x0: 61 ff (end)\n"}},
     {"binary_prefix",
      {std::string("\0\1", 2), std::string("\0\1\2", 3),
       "expected: 2 bytes\n  actual: 3 bytes\nfirst difference at offset 2 (0x2)\n"
       "expected at 0x0: 00 01 (end)\n  actual at 0x0: 00 01 02 (end)\n"}}}) {
  RUNNER_EXPECT_EQ(difference(row.expected, row.actual), row.diff);
}

RUNNER_CASE(text_diff_shows_a_very_long_line_in_part) {
  const std::string line(10'000'000, 'a');
  const std::string diff = line_diff(line + "\n", "b" + line + "\n");
  // Two lines of at most 1000 shown bytes each, the header and the two counts must fit in 3000
  // bytes, however long the input is.
  RUNNER_EXPECT_LT(diff.size(), 3 * kDiffLineByteLimit);
  RUNNER_EXPECT_NE(diff.find("-" + std::string(kDiffLineByteLimit, 'a') + "… (9999000 more bytes)\n"),
                   std::string::npos, diff.substr(0, 200));
  // The actual line has 10,000,001 bytes. The leading b takes one of the 1000 shown, so 999 a's
  // follow and 9,999,001 bytes remain.
  RUNNER_EXPECT_NE(diff.find("+b" + std::string(kDiffLineByteLimit - 1, 'a') + "… (9999001 more bytes)\n"),
                   std::string::npos);
}

RUNNER_CASE(text_diff_counts_as_text_only_well_formed_utf8_without_nul) {
  RUNNER_EXPECT(counts_as_text(""));
  RUNNER_EXPECT(counts_as_text("line\r\n\xc3\xa9\n"));
  // The explicit length is needed: built from the literal alone, the string would end before the
  // NUL and count as text.
  RUNNER_EXPECT(!counts_as_text(std::string("a\0b", 3)));
  RUNNER_EXPECT(!counts_as_text("\xc3"));
  RUNNER_EXPECT(!counts_as_text("\xed\xa0\x80"));  // a surrogate
}

// Large inputs with two far-apart changes give the two small hunks a shortest
// edit gives, in reasonable time and without deep recursion.
RUNNER_CASE(text_diff_of_large_inputs_keeps_the_shortest_edit) {
  const std::string expected = numbered_lines("", 20000);
  std::string actual = expected;
  actual.replace(actual.find("\n100\n") + 1, 3, "X");
  actual.replace(actual.find("\n15000\n") + 1, 5, "Y");
  RUNNER_EXPECT_EQ(line_diff(expected, actual),
                   "@@ -97,7 +97,7 @@\n 97\n 98\n 99\n-100\n+X\n 101\n 102\n 103\n"
                   "@@ -14997,7 +14997,7 @@\n 14997\n 14998\n 14999\n-15000\n+Y\n 15001\n 15002\n 15003\n");
}

// Interleaved lines force many splits of the search; the diff still keeps
// every shared line.
RUNNER_CASE(text_diff_of_interleaved_changes_keeps_every_shared_line) {
  std::string expected, actual;
  for (int i = 0; i < 2000; ++i) {
    expected += "same" + std::to_string(i) + "\nold" + std::to_string(i) + "\n";
    actual += "same" + std::to_string(i) + "\nnew" + std::to_string(i) + "\n";
  }
  // The header and 199 lines are shown: 66 whole groups of three, then "same66".
  std::string shown = "@@ -1,4000 +1,4000 @@\n";
  for (int i = 0; i < 66; ++i) {
    shown += " same" + std::to_string(i) + "\n-old" + std::to_string(i) + "\n+new" + std::to_string(i) + "\n";
  }
  // The whole diff has one header and 2000 groups of three, 6001 lines, of which 200 are shown and
  // 5801 counted. It is a single hunk because only one shared line lies between neighbouring
  // changes.
  RUNNER_EXPECT_EQ(line_diff(expected, actual), shown + " same66\n… (5801 more diff lines)\n");
}

}  // namespace
}  // namespace runner
