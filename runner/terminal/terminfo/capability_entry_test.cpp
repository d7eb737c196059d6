#include "runner/terminal/terminfo/capability_entry.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "runner/terminal/terminfo/capability_entry_test_support.hpp"
#include "runner/terminal/terminfo/capability_names.hpp"

namespace runner {
namespace {

using testing_support::entry_of;
using testing_support::EntryImage;
using testing_support::image_of;
using testing_support::named_entry;
using testing_support::NamedEntry;

CapabilityEntry parsed(std::string_view bytes) {
  EntryReading reading = parse_capability_entry(bytes);
  if (!reading.entry) {
    ADD_FAILURE() << "refused: " << reading.malformed;
    return {};
  }
  return std::move(*reading.entry);
}

// A description with capabilities spread over all three sections.
CapabilityEntry sample_entry() {
  NamedEntry entry;
  entry.names = {"xterm-test", "a test terminal"};
  entry.booleans = {"am", "xenl", "OTxr"};
  entry.numbers = {{"cols", 80}, {"colors", 256}, {"OTkn", 12}};
  entry.strings = {{"cbt", "\x1B[Z"}, {"sgr0", "\x1B(B\x1B[m"}, {"setaf", "\x1B[3%p1%dm"},
                   {"setab", "\x1B[4%p1%dm"}, {"box1", "x"}};
  return entry_of(entry);
}

TEST(CapabilityNames, StandardPlacesOfTheCapabilitiesInUse) {
  EXPECT_EQ(kStandardNumberNames[kColorsNumber], "colors");
  for (auto [place, name] : {std::pair{kBoldString, "bold"}, std::pair{kSgr0String, "sgr0"},
                             std::pair{kSgrString, "sgr"}, std::pair{kOpString, "op"},
                             std::pair{kSetafString, "setaf"}, std::pair{kSetabString, "setab"}}) {
    EXPECT_EQ(kStandardStringNames[place], name);
  }
}

// The layout written out by hand: header, names, booleans, numbers, string
// offsets, string table, all little-endian.
TEST(CapabilityEntryReader, ReadsAHandWrittenLegacyFile) {
  const std::string bytes(
      "\x1A\x01" "\x04\x00" "\x02\x00" "\x01\x00" "\x02\x00" "\x06\x00"  // magic 0432, sizes
      "t|x\0"                                                            // names
      "\x00\x01"                                                         // bw absent, am present
      "\x50\x00"                                                         // cols#80
      "\x00\x00" "\xFF\xFF"                                              // cbt at 0, bel absent
      "\x1B[Z\0xy",                                                      // string table
      12 + 4 + 2 + 2 + 4 + 6);
  NamedEntry expected;
  expected.names = {"t", "x"};
  expected.booleans = {"am"};
  expected.numbers = {{"cols", 80}};
  expected.strings = {{"cbt", "\x1B[Z"}};
  EXPECT_EQ(parsed(bytes), entry_of(expected));
}

TEST(CapabilityEntryReader, SkipsThePaddingByteBeforeOddNumbers) {
  // Names "ab\0" and no booleans end at an odd offset: one NUL pads them.
  const std::string bytes("\x1A\x01" "\x03\x00" "\x00\x00" "\x01\x00" "\x00\x00" "\x00\x00" "ab\0" "\0" "\x18\x00",
                          12 + 3 + 1 + 2);
  NamedEntry expected;
  expected.names = {"ab"};
  expected.numbers = {{"cols", 24}};
  EXPECT_EQ(parsed(bytes), entry_of(expected));
}

TEST(CapabilityEntryReader, ReadsBothFormatsWithEveryCapabilityAtItsPlace) {
  for (std::uint16_t magic : {kLegacyEntryMagic, kExtendedNumberEntryMagic}) {
    SCOPED_TRACE(magic);
    EXPECT_EQ(parsed(image_of(sample_entry(), magic).bytes()), sample_entry());
  }
}

TEST(CapabilityEntryReader, ExtendedFormatHasThirtyTwoBitNumbers) {
  EntryImage image;
  image.magic = kExtendedNumberEntryMagic;
  image.numbers = {-1, 0x7FFFFFFF, -2, 0x10000};
  const NamedEntry entry = named_entry(parsed(image.bytes()));
  EXPECT_EQ(entry.numbers, (std::map<std::string, std::int32_t, std::less<>>{{"it", 0x7FFFFFFF}, {"lm", 0x10000}}));
}

TEST(CapabilityEntryReader, AbsentAndCancelledCapabilitiesAreLeftOut) {
  EntryImage image;
  image.booleans = {0, 0xFE, 1};  // absent, cancelled, present
  image.numbers = {-1, -2, 5};
  image.string_offsets = {-1, -2, 0};
  image.table = std::string("\r\0", 2);
  const NamedEntry entry = named_entry(parsed(image.bytes()));
  EXPECT_EQ(entry.booleans, (std::set<std::string, std::less<>>{"xsb"}));
  EXPECT_EQ(entry.numbers, (std::map<std::string, std::int32_t, std::less<>>{{"lines", 5}}));
  EXPECT_EQ(entry.strings, (std::map<std::string, std::string, std::less<>>{{"cr", "\r"}}));
}

TEST(CapabilityEntryReader, IgnoresWhatFollowsTheStringTable) {
  EntryImage image = image_of(sample_entry(), kLegacyEntryMagic);
  image.trailer = std::string("\x01\x00\x00\x00\x01\x00\xFF\xFF garbage", 16);
  EXPECT_EQ(parsed(image.bytes()), sample_entry());
}

TEST(CapabilityEntryReader, SectionsAtTheirLimitsAreAccepted) {
  EntryImage image;
  image.booleans.assign(kStandardBooleanCount, 1);
  image.numbers.assign(kStandardNumberCount, 1);
  image.string_offsets.assign(kStandardStringCount, 0);
  image.table = std::string("s\0", 2);
  const NamedEntry entry = named_entry(parsed(image.bytes()));
  EXPECT_EQ(entry.booleans.size(), kStandardBooleanCount);
  EXPECT_EQ(entry.numbers.size(), kStandardNumberCount);
  EXPECT_EQ(entry.strings.size(), kStandardStringCount);
}

struct MalformedRow {
  const char* label;
  std::string bytes;
  const char* reason;
};

EntryImage with(void (*change)(EntryImage&)) {
  EntryImage image = image_of(sample_entry(), kLegacyEntryMagic);
  change(image);
  return image;
}

class MalformedEntryTest : public ::testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedEntryTest, IsRefusedForItsReason) {
  EntryReading reading = parse_capability_entry(GetParam().bytes);
  ASSERT_FALSE(reading.entry.has_value());
  EXPECT_EQ(reading.malformed, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedEntryTest,
    ::testing::Values(
        MalformedRow{"empty", "", "truncated header"},
        MalformedRow{"short_header", std::string("\x1A\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00", 11),
                     "truncated header"},
        MalformedRow{"other_magic", with([](EntryImage& i) { i.magic = 0433; }).bytes(), "bad magic number"},
        MalformedRow{"big_endian_magic", with([](EntryImage& i) { i.magic = 0x1A01; }).bytes(), "bad magic number"},
        MalformedRow{"negative_names_size", with([](EntryImage& i) { i.names_size = -1; }).bytes(),
                     "negative size in header"},
        MalformedRow{"negative_table_size", with([](EntryImage& i) { i.table_size = -2; }).bytes(),
                     "negative size in header"},
        MalformedRow{"too_many_booleans", with([](EntryImage& i) { i.booleans.assign(45, 0); }).bytes(),
                     "too many booleans"},
        MalformedRow{"too_many_numbers", with([](EntryImage& i) { i.numbers.assign(40, -1); }).bytes(),
                     "too many numbers"},
        MalformedRow{"too_many_strings", with([](EntryImage& i) { i.string_offsets.assign(415, -1); }).bytes(),
                     "too many strings"},
        MalformedRow{"names_without_nul", with([](EntryImage& i) { i.names_size = 3; }).bytes(),
                     "names not terminated"},
        MalformedRow{"offset_past_table", with([](EntryImage& i) { i.string_offsets[0] = 4000; }).bytes(),
                     "string offset outside the table"},
        MalformedRow{"offset_at_table_end",
                     with([](EntryImage& i) { i.string_offsets[0] = static_cast<std::int16_t>(i.table.size()); })
                         .bytes(),
                     "string offset outside the table"},
        MalformedRow{"string_without_nul", with([](EntryImage& i) { i.table.pop_back(); }).bytes(),
                     "string not terminated"},
        MalformedRow{"table_larger_than_file", with([](EntryImage& i) { i.table_size = 30000; }).bytes(),
                     "truncated string table"}),
    [](const auto& info) { return std::string(info.param.label); });

// Every cut inside the standard sections is refused, in both formats; a cut
// never reads past the end (the sanitizer builds check that).
TEST(CapabilityEntryReader, EveryTruncationOfTheStandardSectionsIsRefused) {
  for (std::uint16_t magic : {kLegacyEntryMagic, kExtendedNumberEntryMagic}) {
    const std::string full = image_of(sample_entry(), magic).bytes();
    for (std::size_t length = 0; length < full.size(); ++length) {
      EXPECT_FALSE(parse_capability_entry(full.substr(0, length)).entry.has_value())
          << "magic " << magic << ", length " << length;
    }
  }
}

class CapabilityFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("capability_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = directory_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path directory_;
};

TEST_F(CapabilityFileTest, ReadsTheStandardSectionsOfALargeFile) {
  EntryImage image = image_of(sample_entry(), kExtendedNumberEntryMagic);
  image.trailer = std::string(3 * kMaxStandardEntryBytes, '\xFF');
  EntryReading reading = read_capability_file(write("large", image.bytes()));
  ASSERT_TRUE(reading.entry.has_value()) << reading.malformed;
  EXPECT_EQ(*reading.entry, sample_entry());
}

TEST_F(CapabilityFileTest, MissingUnreadableAndMalformedFilesAreRefused) {
  EXPECT_FALSE(read_capability_file((directory_ / "missing").string()).entry.has_value());
  EXPECT_FALSE(read_capability_file(directory_.string()).entry.has_value());
  EXPECT_FALSE(read_capability_file(write("text", "xterm|not compiled,\n")).entry.has_value());
}

}  // namespace
}  // namespace runner
