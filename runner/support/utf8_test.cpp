/*
 * Tests UTF-8 handling at two levels. The first table runs whole strings through validation, lossy
 * decoding and the copy-avoiding view, which must agree with each other; the second calls
 * utf8_step at one position and checks validity, code point and length separately. Together they
 * pin how many replacements a malformed sequence yields.
 */
#include "runner/support/utf8.hpp"

#include <cstdint>

#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

struct Utf8Row {
  std::string input;
  bool valid;
  std::string lossy;
};

// Must stay above the table: the rows build strings from it during static initialisation, which
// runs in order of definition within a translation unit.
const std::string R = "\xEF\xBF\xBD";

// The count of R is the point of the malformed rows. E2 82 is a valid beginning cut short, so it
// becomes one R; in ED A0 80 the A0 is already out of range after ED, so each of the three bytes
// becomes its own. The "a\x80" literal is split because a following b would be read as another hex
// digit, and the NUL rows pass a length because a plain literal would end at the NUL.
RUNNER_TABLE_CASE(utf8_validates_and_decodes, Utf8Row,
                  {{"empty", {"", true, ""}},
                   {"ascii", {"READY:testid", true, "READY:testid"}},
                   {"multibyte",
                    {"h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6", true, "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6"}},
                   {"lone_continuation",
                    {"a\x80"
                     "b",
                     false, "a" + R + "b"}},
                   {"truncated_three_byte_is_one_replacement", {"a\xE2\x82", false, "a" + R}},
                   {"overlong_two_byte_lead", {"\xC0\xAF", false, R + R}},
                   {"surrogate", {"\xED\xA0\x80", false, R + R + R}},
                   {"above_u_10ffff", {"\xF4\x90\x80\x80", false, R + R + R + R}},
                   {"truncated_four_byte_then_ascii", {"\xF0\x9F\x90x", false, R + "x"}},
                   {"invalid_lead_bytes", {"\xFE\xFF", false, R + R}},
                   {"nul_is_valid", {std::string("a\0b", 3), true, std::string("a\0b", 3)}}}) {
  RUNNER_EXPECT_EQ(is_valid_utf8(row.input), row.valid);
  RUNNER_EXPECT_EQ(decode_utf8_lossy(row.input), row.lossy);
  std::string storage;
  const std::string_view text = as_utf8_text(row.input, storage);
  RUNNER_EXPECT_EQ(text, row.lossy);
  if (row.valid) {
    // Compares addresses, since equal text alone wouldn't reveal a copy.
    RUNNER_EXPECT_EQ(static_cast<const void*>(text.data()), static_cast<const void*>(row.input.data()),
                     "valid text is copied");
  }
}

struct StepRow {
  std::string bytes;
  // A non-zero start shows that bytes before it are ignored and that length counts from here:
  // "a\xE2\x82" at 1 gives 2.
  std::size_t pos;
  Utf8Step expected;
};

RUNNER_TABLE_CASE(utf8_step_gives_the_character_or_the_unit_that_is_replaced, StepRow,
                  {{"ascii", {"ab", 1, {true, U'b', 1}}},
                   {"two_bytes", {"\xC3\xA9", 0, {true, 0xE9, 2}}},
                   {"lowest_two_byte", {"\xC2\x80", 0, {true, 0x80, 2}}},
                   {"three_bytes", {"x\xE2\x82\xAC", 1, {true, 0x20AC, 3}}},
                   {"highest_three_byte", {"\xEF\xBF\xBF", 0, {true, 0xFFFF, 3}}},
                   {"four_bytes", {"\xF0\x9F\x98\x80", 0, {true, 0x1F600, 4}}},
                   {"last_code_point", {"\xF4\x8F\xBF\xBF", 0, {true, 0x10FFFF, 4}}},
                   {"truncated_sequence_is_one_unit", {"\xF0\x9F\x98x", 0, {false, 0, 3}}},
                   {"continuation_alone", {"\x80\x80", 0, {false, 0, 1}}},
                   {"overlong_lead", {"\xC1\xBF", 0, {false, 0, 1}}},
                   {"surrogate_stops_after_the_lead", {"\xED\xA0\x80", 0, {false, 0, 1}}},
                   {"sequence_cut_by_the_end", {"a\xE2\x82", 1, {false, 0, 2}}}}) {
  const Utf8Step step = utf8_step(row.bytes, row.pos);
  RUNNER_EXPECT_EQ(step.valid, row.expected.valid);
  // C++20 deletes output of char32_t to narrow streams; as 32-bit integers the code points can be
  // printed as numbers.
  RUNNER_EXPECT_EQ(static_cast<std::uint32_t>(step.code_point), static_cast<std::uint32_t>(row.expected.code_point));
  RUNNER_EXPECT_EQ(step.length, row.expected.length);
}

}  // namespace
}  // namespace runner
