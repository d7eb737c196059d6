/*
 * Checks JSON escaping from two sides. One case runs through all 256 single bytes and derives each
 * expected text from simple rules; a table then covers what single bytes cannot show, such as
 * multi-byte characters, cut-off sequences and mixed text. A last case checks that appending
 * leaves earlier text alone.
 */
#include "runner/report/json_text.hpp"

#include <cstdio>
#include <map>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

RUNNER_CASE(json_text_escape_json_text_every_lone_byte_as_the_table_gives_it) {
  const std::map<unsigned, std::string> short_forms = {{0x22, "\\\""}, {0x5C, "\\\\"}, {0x08, "\\b"}, {0x09, "\\t"},
                                                       {0x0A, "\\n"},  {0x0C, "\\f"},  {0x0D, "\\r"}};
  // The counter is wider than a byte, so it can reach 256 and end the loop.
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::string input(1, static_cast<char>(byte));
    std::string expected = input;
    if (auto found = short_forms.find(byte); found != short_forms.end()) {
      expected = found->second;
    } else if (byte < 0x20 || byte == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      expected = code;
    } else if (byte >= 0x80) {
      expected = kReplacement;  // alone, no byte above 0x7F is UTF-8
    }
    auto note = runner::note("byte ", byte);
    RUNNER_EXPECT_EQ(escape_json_text(input), expected);
  }
}

struct JsonRow {
  std::string input;
  std::string escaped;
};

RUNNER_TABLE_CASE(
    json_text_escape_json_text_escapes, JsonRow,
    {
        {"empty", {"", ""}},
        {"mixed_name", {"a\"b\\c\td\x1B[31m\xC3\xA9", "a\\\"b\\\\c\\td\\u001b[31m\xC3\xA9"}},
        {"source_path", {"tests\\golden_kivo", "tests\\\\golden_kivo"}},
        {"slash_stays", {"a/b", "a/b"}},
        {"vertical_tab_and_delete", {"\x0B\x7F", "\\u000b\\u007f"}},
        {"nul_inside", {std::string("a\0b", 3), "a\\u0000b"}},
        {"multi_byte_characters_copied",
         {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF"}},
        {"invalid_bytes_replaced", {"x\xFF\xC3(", "x" + kReplacement + kReplacement + "("}},
        {"truncated_sequence_is_one_replacement", {"\xE2\x82\"\xF0\x9F\x98", kReplacement + "\\\"" + kReplacement}},
        {"surrogate_and_overlong_byte_by_byte",
         {"\xED\xA0\x80\xC0\xAF", kReplacement + kReplacement + kReplacement + kReplacement + kReplacement}},
        {"above_the_last_code_point",
         {"\xF4\x90\x80\x80"
          "a",
          kReplacement + kReplacement + kReplacement + kReplacement + "a"}},
        {"crlf_lines", {"one\r\ntwo\n", "one\\r\\ntwo\\n"}},
    }) {
  // The number of replacements matters: E2 82 before a quote is one cut-off sequence and gives
  // one, while the surrogate ED A0 80 and the overlong C0 AF give one per byte, five in all.
  RUNNER_EXPECT_EQ(escape_json_text(row.input), row.escaped);
}

RUNNER_CASE(json_text_append_json_text_appends_behind_what_is_there) {
  std::string line = "{ \"name\": \"";
  append_json_text(line, "q\"");
  RUNNER_EXPECT_EQ(line, "{ \"name\": \"q\\\"");
}

}  // namespace
}  // namespace runner
