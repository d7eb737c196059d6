#include "runner/report/json_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace runner {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(EscapeJsonText, EveryLoneByteAsTheTableGivesIt) {
  const std::map<unsigned, std::string> short_forms = {{0x22, "\\\""}, {0x5C, "\\\\"}, {0x08, "\\b"}, {0x09, "\\t"},
                                                       {0x0A, "\\n"},  {0x0C, "\\f"},  {0x0D, "\\r"}};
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
    EXPECT_EQ(escape_json_text(input), expected) << "byte " << byte;
  }
}

struct JsonRow {
  const char* label;
  std::string input;
  std::string escaped;
};

class EscapeJsonTextRows : public ::testing::TestWithParam<JsonRow> {};

TEST_P(EscapeJsonTextRows, Escapes) { EXPECT_EQ(escape_json_text(GetParam().input), GetParam().escaped); }

INSTANTIATE_TEST_SUITE_P(
    Rows, EscapeJsonTextRows,
    ::testing::Values(
        JsonRow{"empty", "", ""},
        JsonRow{"mixed_name", "a\"b\\c\td\x1B[31m\xC3\xA9", "a\\\"b\\\\c\\td\\u001b[31m\xC3\xA9"},
        JsonRow{"source_path", "tests\\golden_kivo", "tests\\\\golden_kivo"},
        JsonRow{"slash_stays", "a/b", "a/b"},
        JsonRow{"vertical_tab_and_delete", "\x0B\x7F", "\\u000b\\u007f"},
        JsonRow{"nul_inside", std::string("a\0b", 3), "a\\u0000b"},
        JsonRow{"multi_byte_characters_copied", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF",
                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF"},
        JsonRow{"invalid_bytes_replaced", "x\xFF\xC3(", "x" + kReplacement + kReplacement + "("},
        JsonRow{"truncated_sequence_is_one_replacement", "\xE2\x82\"\xF0\x9F\x98",
                kReplacement + "\\\"" + kReplacement},
        JsonRow{"surrogate_and_overlong_byte_by_byte", "\xED\xA0\x80\xC0\xAF",
                kReplacement + kReplacement + kReplacement + kReplacement + kReplacement},
        JsonRow{"above_the_last_code_point", "\xF4\x90\x80\x80" "a", kReplacement + kReplacement + kReplacement +
                                                                        kReplacement + "a"},
        JsonRow{"crlf_lines", "one\r\ntwo\n", "one\\r\\ntwo\\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AppendJsonText, AppendsBehindWhatIsThere) {
  std::string line = "{ \"name\": \"";
  append_json_text(line, "q\"");
  EXPECT_EQ(line, "{ \"name\": \"q\\\"");
}

}  // namespace
}  // namespace runner
