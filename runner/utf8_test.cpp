/*
 * Runs one table of byte strings through both is_valid_utf8 and decode_utf8_lossy, so each row
 * ties the verdict to the repaired text.
 */
#include "runner/utf8.hpp"

#include <gtest/gtest.h>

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
}

const std::string R = "\xEF\xBF\xBD";

// In "surrogate", A0 is refused right after ED, so each of the three bytes gets its own R. "a\x80"
// is split from "b" because the hex escape would otherwise take in the b, and the NUL row gives
// its length because a plain literal would end at the NUL.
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
      // GoogleTest names take only letters, digits and underscores, so labels must still differ
      // after this.
      for (char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace runner
