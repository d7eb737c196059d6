/*
 * Checks escape_xml_attribute and to_cdata against a table that spells out both forms, then
 * to_cdata against reference_cdata, which makes the replacements one after another over the whole
 * text. append_cdata does the same work in a single pass, so the random case joins pieces that
 * touch and combine, where the two ways could come to differ. The last case appends to a string
 * that is not empty.
 */
#include "runner/report/xml_text.hpp"

#include <random>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/support/utf8.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct XmlRow {
  std::string input;
  std::string attribute;
  std::string cdata;
};

// In "\n\n" the second line feed finds the section opened by the first still empty, so that
// opening and the close that would follow are dropped and the two references stand side by side.
// The first close stays, because the opening of the wrap is never removed. In "]]]>" the match
// starts at the second bracket and the first is copied as it is. The cut-off sequence E2 82 gives
// one U+FFFD, not two.
RUNNER_TABLE_CASE(
    xml_text_attribute_and_cdata, XmlRow,
    {
        // The examples the format gives.
        {"plain", {"ok", "ok", "<![CDATA[ok]]>"}},
        {"close_inside", {"a]]>b", "a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"}},
        {"declaration_start_inside", {"x<?y", "x&lt;?y", "<![CDATA[x<]]><![CDATA[?y]]>"}},
        {"two_lines",
         {"line1\nline2\n", "line1&#xA;line2&#xA;", "<![CDATA[line1]]>&#xA;<![CDATA[line2]]>&#xA;<![CDATA[]]>"}},
        {"two_line_feeds", {"\n\n", "&#xA;&#xA;", "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>"}},
        {"empty", {"", "", "<![CDATA[]]>"}},
        // Entities and what stays.
        {"entities", {"a&b<c\"d>e'f", "a&amp;b&lt;c&quot;d>e'f", "<![CDATA[a&b<c\"d>e'f]]>"}},
        {"message_with_quote_and_line_feed",
         {"panic message: \"x\"\n expected", "panic message: &quot;x&quot;&#xA; expected",
          "<![CDATA[panic message: \"x\"]]>&#xA;<![CDATA[ expected]]>"}},
        {"tab_cr_delete_and_c1_stay",
         {"a\tb\rc\x7F\xC2\x85", "a\tb\rc\x7F\xC2\x85", "<![CDATA[a\tb\rc\x7F\xC2\x85]]>"}},
        {"letters_stay",
         {"h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6", "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6",
          "<![CDATA[h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6]]>"}},
        // At the edges.
        {"close_at_both_edges", {"]]>x]]>", "]]>x]]>", "<![CDATA[]]]]><![CDATA[>x]]]]><![CDATA[>]]>"}},
        {"declaration_start_at_both_edges", {"<?x<?", "&lt;?x&lt;?", "<![CDATA[<]]><![CDATA[?x<]]><![CDATA[?]]>"}},
        {"extra_bracket_before_close", {"]]]>", "]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"}},
        {"line_feed_at_start", {"\nx", "&#xA;x", "<![CDATA[]]>&#xA;<![CDATA[x]]>"}},
        {"three_line_feeds", {"\n\n\n", "&#xA;&#xA;&#xA;", "<![CDATA[]]>&#xA;&#xA;&#xA;<![CDATA[]]>"}},
        {"close_then_line_feed", {"]]>\n", "]]>&#xA;", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[]]>"}},
        // Removing every empty section also takes an opening that the text
        // itself ends a line with: the rule is applied as given.
        {"text_opening_before_line_feed", {"x<![CDATA[\ny", "x&lt;![CDATA[&#xA;y", "<![CDATA[x&#xA;<![CDATA[y]]>"}},
        // Characters XML forbids become U+FFFD; invalid UTF-8 too.
        {"coloured_output",
         {"\x1B[31mred\x1B[0m", R + "[31mred" + R + "[0m", "<![CDATA[" + R + "[31mred" + R + "[0m]]>"}},
        {"nul_and_bell", {std::string("a\0b\a", 4), "a" + R + "b" + R, "<![CDATA[a" + R + "b" + R + "]]>"}},
        {"non_characters",
         {"\xEF\xBF\xBE|\xEF\xBF\xBF|\xEF\xBF\xBD", R + "|" + R + "|" + R,
          "<![CDATA[" + R + "|" + R + "|" + R + "]]>"}},
        {"invalid_utf8",
         {"a\xFF"
          "b\xE2\x82",
          "a" + R + "b" + R, "<![CDATA[a" + R + "b" + R + "]]>"}},
    }) {
  RUNNER_EXPECT_EQ(escape_xml_attribute(row.input), row.attribute);
  RUNNER_EXPECT_EQ(to_cdata(row.input), row.cdata);
}

RUNNER_CASE(xml_text_every_forbidden_control_byte_is_replaced) {
  for (unsigned byte = 0; byte < 0x20; ++byte) {
    auto note = runner::note("byte ", byte);
    // Built with a length, so that the zero byte is part of the input as well.
    const std::string input(1, static_cast<char>(byte));
    if (byte == '\t' || byte == '\r') {
      RUNNER_EXPECT_EQ(escape_xml_attribute(input), input);
      RUNNER_EXPECT_EQ(to_cdata(input), "<![CDATA[" + input + "]]>");
    } else if (byte != '\n') {
      // The line feed is left out of this loop because it has its own replacement, which the table
      // covers.
      RUNNER_EXPECT_EQ(escape_xml_attribute(input), R);
      RUNNER_EXPECT_EQ(to_cdata(input), "<![CDATA[" + R + "]]>");
    }
  }
}

// The CDATA form computed the long way: forbidden characters replaced, then
// each replacement over the whole text in turn, then the wrap.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  // The search goes on behind each match in the input and never looks into `to`. That matters for
  // "]]>", whose replacement contains "]]>" again. `from` must not be empty, or the position would
  // never advance.
  for (std::size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
    out.append(text, at, found - at);
    out += to;
  }
  out.append(text, at);
  return out;
}

std::string reference_cdata(std::string_view bytes) {
  std::string text = decode_utf8_lossy(bytes);
  for (char c = 0; c < 0x20; ++c) {
    if (c != '\t' && c != '\n' && c != '\r') text = replace_all(text, std::string(1, c), R);
  }
  text = replace_all(text, "\xEF\xBF\xBE", R);
  text = replace_all(text, "\xEF\xBF\xBF", R);
  // This step has to come before the next two, because both of them insert "]]>" and those closes
  // would be split in turn.
  text = replace_all(text, "]]>", "]]]]><![CDATA[>");
  text = replace_all(text, "<?", "<]]><![CDATA[?");
  text = replace_all(text, "\n", "]]>&#xA;<![CDATA[");
  // Empty sections go before the wrap is added; the other way round, an empty text would lose its
  // wrap and give nothing.
  text = replace_all(text, "<![CDATA[]]>", "");
  return "<![CDATA[" + text + "]]>";
}

RUNNER_CASE(xml_text_to_cdata_agrees_with_the_step_by_step_rule_on_random_texts) {
  // Brackets and ">" come as separate pieces too, so a close can form across a joint: "]]" then
  // ">", or "]" twice. An opening followed by a line feed gives the section that is dropped
  // although the text itself brought it.
  const std::vector<std::string> pieces = {"]]>",       "]", "]]", ">",    "<?",           "<",    "?",        "\n",
                                           "<![CDATA[", "[", "x",  "\x1B", "\xEF\xBF\xBE", "\xFF", "\xC3\xA9", "\t",
                                           "\r"};
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 14);
  for (int i = 0; i < 30000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
    RUNNER_CHECK_EQ(to_cdata(text), reference_cdata(text), runner::show_value(text));
  }
}

RUNNER_CASE(xml_text_append_cdata_appends_behind_a_document_that_ends_with_an_opening) {
  // The opening of the wrap is never taken for an empty section, whatever
  // the text it is appended to ends with.
  std::string out = "<![CDATA[";
  // At the line feed `out` holds 18 bytes, two openings of 9, and the text's own content starts at
  // 18. An opening is dropped only from 27 bytes on, so both stay.
  append_cdata(out, "\n");
  RUNNER_EXPECT_EQ(out, "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[]]>");
}

}  // namespace
}  // namespace runner
