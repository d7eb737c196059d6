#include "runner/support/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace runner {
namespace {

struct Utf8Row {
  const char* label;
  std::string input;
  bool valid;
  std::string lossy;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8Test, ValidatesAndDecodes) {
  const Utf8Row& row = GetParam();
  EXPECT_EQ(is_valid_utf8(row.input), row.valid);
  EXPECT_EQ(decode_utf8_lossy(row.input), row.lossy);
  std::string storage;
  const std::string_view text = as_utf8_text(row.input, storage);
  EXPECT_EQ(text, row.lossy);
  if (row.valid) {
    EXPECT_EQ(text.data(), row.input.data()) << "valid text is copied";
  }
}

const std::string R = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Test,
    ::testing::Values(
        Utf8Row{"empty", "", true, ""},
        Utf8Row{"ascii", "READY:testid", true, "READY:testid"},
        Utf8Row{"multibyte", "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6", true, "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6"},
        Utf8Row{"lone continuation", "a\x80" "b", false, "a" + R + "b"},
        Utf8Row{"truncated three-byte is one replacement", "a\xE2\x82", false, "a" + R},
        Utf8Row{"overlong two-byte lead", "\xC0\xAF", false, R + R},
        Utf8Row{"surrogate", "\xED\xA0\x80", false, R + R + R},
        Utf8Row{"above U+10FFFF", "\xF4\x90\x80\x80", false, R + R + R + R},
        Utf8Row{"truncated four-byte then ascii", "\xF0\x9F\x90x", false, R + "x"},
        Utf8Row{"invalid lead bytes", "\xFE\xFF", false, R + R},
        Utf8Row{"nul is valid", std::string("a\0b", 3), true, std::string("a\0b", 3)}),
    [](const auto& info) {
      std::string name;
      for (char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

struct StepRow {
  const char* label;
  std::string bytes;
  std::size_t pos;
  Utf8Step expected;
};

void PrintTo(const StepRow& row, std::ostream* out) { *out << row.label; }

class Utf8StepTest : public ::testing::TestWithParam<StepRow> {};

TEST_P(Utf8StepTest, GivesTheCharacterOrTheUnitThatIsReplaced) {
  const StepRow& row = GetParam();
  const Utf8Step step = utf8_step(row.bytes, row.pos);
  EXPECT_EQ(step.valid, row.expected.valid);
  EXPECT_EQ(static_cast<std::uint32_t>(step.code_point), static_cast<std::uint32_t>(row.expected.code_point));
  EXPECT_EQ(step.length, row.expected.length);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8StepTest,
    ::testing::Values(StepRow{"ascii", "ab", 1, {true, U'b', 1}},
                      StepRow{"two_bytes", "\xC3\xA9", 0, {true, 0xE9, 2}},
                      StepRow{"lowest_two_byte", "\xC2\x80", 0, {true, 0x80, 2}},
                      StepRow{"three_bytes", "x\xE2\x82\xAC", 1, {true, 0x20AC, 3}},
                      StepRow{"highest_three_byte", "\xEF\xBF\xBF", 0, {true, 0xFFFF, 3}},
                      StepRow{"four_bytes", "\xF0\x9F\x98\x80", 0, {true, 0x1F600, 4}},
                      StepRow{"last_code_point", "\xF4\x8F\xBF\xBF", 0, {true, 0x10FFFF, 4}},
                      StepRow{"truncated_sequence_is_one_unit", "\xF0\x9F\x98x", 0, {false, 0, 3}},
                      StepRow{"continuation_alone", "\x80\x80", 0, {false, 0, 1}},
                      StepRow{"overlong_lead", "\xC1\xBF", 0, {false, 0, 1}},
                      StepRow{"surrogate_stops_after_the_lead", "\xED\xA0\x80", 0, {false, 0, 1}},
                      StepRow{"sequence_cut_by_the_end", "a\xE2\x82", 1, {false, 0, 2}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace runner
