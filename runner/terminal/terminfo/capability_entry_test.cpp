/*
 * Checks the reader of compiled terminal descriptions, both on bytes in memory and on files. Most
 * cases turn sample_entry into an image with the test-support helpers, change a section or a
 * header field, and compare what the reader returns with an entry written by capability name. Two
 * cases spell out their bytes by hand, so the expected layout does not rest on the image builder
 * alone. Damaged images must give no entry, and the table rows also pin the reason. The file cases
 * write their input into a folder of their own first.
 */
#include "runner/terminal/terminfo/capability_entry.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/note.hpp"
#include "runner/support/case_folder_test_support.hpp"
#include "runner/support/concat.hpp"
#include "runner/table_case.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"
#include "runner/terminal/terminfo/capability_names.hpp"

namespace runner {
namespace {

using testing_support::entry_of;
using testing_support::EntryImage;
using testing_support::image_of;
using testing_support::named_entry;
using testing_support::NamedEntry;

// A refusal is recorded as a failed expectation with the reader's reason, and an empty entry
// stands in for the result, so the caller's comparison never reads an optional without a value.
CapabilityEntry parsed(std::string_view bytes) {
  EntryReading reading = parse_capability_entry(bytes);
  if (!reading.entry) {
    runner::expect(false, concat({"refused: ", reading.malformed}));
    return {};
  }
  // The entry is a member of a local, which a return statement would copy; the move avoids that.
  return std::move(*reading.entry);
}

// A description with capabilities spread over all three sections.
CapabilityEntry sample_entry() {
  // The places between these capabilities, such as bw before am, stay absent, so a round trip also
  // tests how gaps are filled and skipped.
  NamedEntry entry;
  entry.names = {"xterm-test", "a test terminal"};
  entry.booleans = {"am", "xenl", "OTxr"};
  entry.numbers = {{"cols", 80}, {"colors", 256}, {"OTkn", 12}};
  entry.strings = {
      {"cbt", "\x1B[Z"}, {"sgr0", "\x1B(B\x1B[m"}, {"setaf", "\x1B[3%p1%dm"}, {"setab", "\x1B[4%p1%dm"}, {"box1", "x"}};
  return entry_of(entry);
}

// The constants are bare indexes into the name tables. One that is off by a place would still
// compile and pick a neighbouring capability, so each is checked by the name found there.
RUNNER_CASE(capability_names_standard_places_of_the_capabilities_in_use) {
  RUNNER_EXPECT_EQ(kStandardNumberNames[kColorsNumber], "colors");
  for (auto [place, name] :
       {std::pair{kBoldString, "bold"}, std::pair{kSgr0String, "sgr0"}, std::pair{kSgrString, "sgr"},
        std::pair{kOpString, "op"}, std::pair{kSetafString, "setaf"}, std::pair{kSetabString, "setab"}}) {
    RUNNER_EXPECT_EQ(kStandardStringNames[place], name);
  }
}

// The layout written out by hand: header, names, booleans, numbers, string
// offsets, string table, all little-endian.
RUNNER_CASE(capability_entry_reader_reads_a_hand_written_legacy_file) {
  // The length is given as a sum of the section sizes because the literal holds NULs, at which a
  // plain C string would end. The names and booleans end at byte 18, an even offset, so no padding
  // is written. The bytes xy after cbt's NUL belong to no offset and must not cause a refusal.
  const std::string bytes(
      "\x1A\x01"
      "\x04\x00"
      "\x02\x00"
      "\x01\x00"
      "\x02\x00"
      "\x06\x00"  // magic 0432, sizes
      "t|x\0"     // names
      "\x00\x01"  // bw absent, am present
      "\x50\x00"  // cols#80
      "\x00\x00"
      "\xFF\xFF"     // cbt at 0, bel absent
      "\x1B[Z\0xy",  // string table
      12 + 4 + 2 + 2 + 4 + 6);
  NamedEntry expected;
  expected.names = {"t", "x"};
  expected.booleans = {"am"};
  expected.numbers = {{"cols", 80}};
  expected.strings = {{"cbt", "\x1B[Z"}};
  RUNNER_EXPECT_EQ(parsed(bytes), entry_of(expected));
}

// Header and names take 15 bytes, so the number starts at 16. A reader that did not skip the
// padding would take bytes 00 18 as the number and give 6144 instead of 24.
RUNNER_CASE(capability_entry_reader_skips_the_padding_byte_before_odd_numbers) {
  // Names "ab\0" and no booleans end at an odd offset: one NUL pads them.
  const std::string bytes(
      "\x1A\x01"
      "\x03\x00"
      "\x00\x00"
      "\x01\x00"
      "\x00\x00"
      "\x00\x00"
      "ab\0"
      "\0"
      "\x18\x00",
      12 + 3 + 1 + 2);
  NamedEntry expected;
  expected.names = {"ab"};
  expected.numbers = {{"cols", 24}};
  RUNNER_EXPECT_EQ(parsed(bytes), entry_of(expected));
}

// The two formats differ in the width of a number, 2 or 4 bytes, which also moves everything
// behind the numbers. The same entry must come back from both.
RUNNER_CASE(capability_entry_reader_reads_both_formats_with_every_capability_at_its_place) {
  for (std::uint16_t magic : {kLegacyEntryMagic, kExtendedNumberEntryMagic}) {
    auto note = runner::note("magic ", magic);
    RUNNER_EXPECT_EQ(parsed(image_of(sample_entry(), magic).bytes()), sample_entry());
  }
}

// Both values would be lost if only 16 bits were read: the low half of 0x7FFFFFFF is 0xFFFF, which
// is -1 or absent, and the low half of 0x10000 is 0. The negative markers keep their meaning at
// the greater width.
RUNNER_CASE(capability_entry_reader_extended_format_has_thirty_two_bit_numbers) {
  EntryImage image;
  image.magic = kExtendedNumberEntryMagic;
  image.numbers = {-1, 0x7FFFFFFF, -2, 0x10000};
  const NamedEntry entry = named_entry(parsed(image.bytes()));
  RUNNER_EXPECT_EQ(entry.numbers,
                   (std::map<std::string, std::int32_t, std::less<>>{{"it", 0x7FFFFFFF}, {"lm", 0x10000}}));
}

// In each section the first two places hold the absent and cancelled markers and only the third
// holds a value, so the names expected are those of the third standard places. 0xFE is -2 as a
// signed byte.
RUNNER_CASE(capability_entry_reader_absent_and_cancelled_capabilities_are_left_out) {
  EntryImage image;
  image.booleans = {0, 0xFE, 1};  // absent, cancelled, present
  image.numbers = {-1, -2, 5};
  image.string_offsets = {-1, -2, 0};
  image.table = std::string("\r\0", 2);
  const NamedEntry entry = named_entry(parsed(image.bytes()));
  RUNNER_EXPECT_EQ(entry.booleans, (std::set<std::string, std::less<>>{"xsb"}));
  RUNNER_EXPECT_EQ(entry.numbers, (std::map<std::string, std::int32_t, std::less<>>{{"lines", 5}}));
  RUNNER_EXPECT_EQ(entry.strings, (std::map<std::string, std::string, std::less<>>{{"cr", "\r"}}));
}

RUNNER_CASE(capability_entry_reader_ignores_what_follows_the_string_table) {
  EntryImage image = image_of(sample_entry(), kLegacyEntryMagic);
  image.trailer = std::string("\x01\x00\x00\x00\x01\x00\xFF\xFF garbage", 16);
  RUNNER_EXPECT_EQ(parsed(image.bytes()), sample_entry());
}

// Every string offset is 0, so all strings share the single "s" in the table. The malformed rows
// with 45 booleans, 40 numbers and 415 strings test the other side of these limits.
RUNNER_CASE(capability_entry_reader_sections_at_their_limits_are_accepted) {
  EntryImage image;
  image.booleans.assign(kStandardBooleanCount, 1);
  image.numbers.assign(kStandardNumberCount, 1);
  image.string_offsets.assign(kStandardStringCount, 0);
  image.table = std::string("s\0", 2);
  const NamedEntry entry = named_entry(parsed(image.bytes()));
  RUNNER_EXPECT_EQ(entry.booleans.size(), kStandardBooleanCount);
  RUNNER_EXPECT_EQ(entry.numbers.size(), kStandardNumberCount);
  RUNNER_EXPECT_EQ(entry.strings.size(), kStandardStringCount);
}

// The reason is compared as exact text, so rewording a message in the reader means changing its
// rows too.
struct MalformedRow {
  std::string bytes;
  const char* reason;
};

// Each call changes a fresh valid image, so a row has just the one defect it names. The parameter
// is a plain function pointer, which only lambdas without captures convert to.
EntryImage with(void (*change)(EntryImage&)) {
  EntryImage image = image_of(sample_entry(), kLegacyEntryMagic);
  change(image);
  return image;
}

// Overridden header fields leave the sections as they are, while changed sections carry their real
// size into the header. That is why string_without_nul reports a missing NUL and not a truncated
// table: its header already counts the shorter table. The short header has 11 of its 12 bytes, and
// a names size of 3 ends on a letter. An offset equal to the table size is refused because the
// last usable offset is one less.
RUNNER_TABLE_CASE(
    capability_entry_malformed_entry_is_refused_for_its_reason, MalformedRow,
    {
        {"empty", {"", "truncated header"}},
        {"short_header", {std::string("\x1A\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00", 11), "truncated header"}},
        {"other_magic", {with([](EntryImage& i) { i.magic = 0433; }).bytes(), "bad magic number"}},
        {"big_endian_magic", {with([](EntryImage& i) { i.magic = 0x1A01; }).bytes(), "bad magic number"}},
        {"negative_names_size", {with([](EntryImage& i) { i.names_size = -1; }).bytes(), "negative size in header"}},
        {"negative_table_size", {with([](EntryImage& i) { i.table_size = -2; }).bytes(), "negative size in header"}},
        {"too_many_booleans", {with([](EntryImage& i) { i.booleans.assign(45, 0); }).bytes(), "too many booleans"}},
        {"too_many_numbers", {with([](EntryImage& i) { i.numbers.assign(40, -1); }).bytes(), "too many numbers"}},
        {"too_many_strings",
         {with([](EntryImage& i) { i.string_offsets.assign(415, -1); }).bytes(), "too many strings"}},
        {"names_without_nul", {with([](EntryImage& i) { i.names_size = 3; }).bytes(), "names not terminated"}},
        {"offset_past_table",
         {with([](EntryImage& i) { i.string_offsets[0] = 4000; }).bytes(), "string offset outside the table"}},
        {"offset_at_table_end",
         {with([](EntryImage& i) { i.string_offsets[0] = static_cast<std::int16_t>(i.table.size()); }).bytes(),
          "string offset outside the table"}},
        {"string_without_nul", {with([](EntryImage& i) { i.table.pop_back(); }).bytes(), "string not terminated"}},
        {"table_larger_than_file",
         {with([](EntryImage& i) { i.table_size = 30000; }).bytes(), "truncated string table"}},
    }) {
  EntryReading reading = parse_capability_entry(row.bytes);
  RUNNER_CHECK(!(reading.entry.has_value()));
  RUNNER_EXPECT_EQ(reading.malformed, row.reason);
}

// Every cut inside the standard sections is refused, in both formats; a cut
// never reads past the end (the sanitizer builds check that).
RUNNER_CASE(capability_entry_reader_every_truncation_of_the_standard_sections_is_refused) {
  for (std::uint16_t magic : {kLegacyEntryMagic, kExtendedNumberEntryMagic}) {
    const std::string full = image_of(sample_entry(), magic).bytes();
    // The image has no trailer, so its full length is exactly the standard sections and even the
    // cut that drops just the last byte must fail.
    for (std::size_t length = 0; length < full.size(); ++length) {
      auto note = runner::note("magic ", magic, ", length ", length);
      // The substring is a copy, so the bytes cut off do not lie behind it as they would behind a
      // shortened view.
      RUNNER_EXPECT(!(parse_capability_entry(full.substr(0, length)).entry.has_value()));
    }
  }
}

// A folder of the case's own to write entry files in.
class CapabilityFileTest {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = directory_ / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the caller opens the path. Binary mode keeps them unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Must stay declared before directory_, whose initialiser calls it; members are initialised in
  // the order of their declaration.
  testing_support::CaseFolder folder_{"capability_file_test"};
  std::filesystem::path directory_ = folder_.path();
};

RUNNER_FIXTURE_CASE(CapabilityFileTest, capability_entry_file_reads_the_standard_sections_of_a_large_file) {
  EntryImage image = image_of(sample_entry(), kExtendedNumberEntryMagic);
  // Makes the file longer than the reader's limit of kMaxStandardEntryBytes, so the entry has to
  // come from a partial read.
  image.trailer = std::string(3 * kMaxStandardEntryBytes, '\xFF');
  EntryReading reading = read_capability_file(write("large", image.bytes()));
  {
    auto note = runner::note(reading.malformed);
    RUNNER_CHECK(reading.entry.has_value());
  }
  RUNNER_EXPECT_EQ(*reading.entry, sample_entry());
}

// Covers a path that does not exist, a folder, and a readable file of plain text. The text is
// longer than a header, but its first two bytes, x and t, form 0x7478, which is neither magic
// number.
RUNNER_FIXTURE_CASE(CapabilityFileTest, capability_entry_file_missing_unreadable_and_malformed_files_are_refused) {
  RUNNER_EXPECT(!(read_capability_file((directory_ / "missing").string()).entry.has_value()));
  RUNNER_EXPECT(!(read_capability_file(directory_.string()).entry.has_value()));
  RUNNER_EXPECT(!(read_capability_file(write("text", "xterm|not compiled,\n")).entry.has_value()));
}

}  // namespace
}  // namespace runner
