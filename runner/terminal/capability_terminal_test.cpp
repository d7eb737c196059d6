#include "runner/terminal/capability_terminal.hpp"

#include <gtest/gtest.h>

#include "runner/support/os_error.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"
#include "runner/terminal/terminal_test_support.hpp"

namespace runner {
namespace {

using testing_support::EventLog;
using testing_support::RecordingStream;

using Strings = std::map<std::string, std::string, std::less<>>;

CapabilityEntry entry_with(std::optional<std::int32_t> colours, Strings strings) {
  testing_support::NamedEntry entry;
  entry.names = {"test"};
  if (colours) entry.numbers["colors"] = *colours;
  entry.strings = std::move(strings);
  return testing_support::entry_of(entry);
}

const Strings kColourStrings = {
    {"setaf", "<fg %p1%d>"}, {"setab", "<bg %p1%d>"}, {"sgr0", "<sgr0>"}};

TEST(CapabilityTerminal, ColourCountNeedsBothColourStrings) {
  EventLog log;
  RecordingStream out(log);
  EXPECT_EQ(CapabilityTerminal(out, entry_with(256, kColourStrings)).colour_count(), 256);
  EXPECT_EQ(CapabilityTerminal(out, entry_with(std::nullopt, kColourStrings)).colour_count(), 0);
  EXPECT_EQ(CapabilityTerminal(out, entry_with(8, {{"setaf", "x"}})).colour_count(), 0);
  EXPECT_EQ(CapabilityTerminal(out, entry_with(8, {{"setab", "x"}})).colour_count(), 0);
}

struct ColourRow {
  std::int32_t colours;
  unsigned colour;
  std::string written;  // empty: the terminal does not act
};

class CapabilityColourTest : public ::testing::TestWithParam<ColourRow> {};

TEST_P(CapabilityColourTest, WritesTheColourOrNothing) {
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry_with(GetParam().colours, kColourStrings));
  EXPECT_EQ(terminal.set_foreground(static_cast<Colour>(GetParam().colour)), !GetParam().written.empty());
  EXPECT_EQ(out.bytes(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Rows, CapabilityColourTest,
                         ::testing::Values(ColourRow{8, 2, "<fg 2>"},
                                           ColourRow{8, 9, "<fg 1>"},    // bright falls back to plain
                                           ColourRow{8, 15, "<fg 7>"},
                                           ColourRow{16, 9, "<fg 9>"},   // 16 colours keep it
                                           ColourRow{256, 15, "<fg 15>"},
                                           ColourRow{10, 9, "<fg 9>"},   // 9 is below 10
                                           ColourRow{10, 10, "<fg 2>"},
                                           ColourRow{8, 8, "<fg 0>"},
                                           ColourRow{256, 200, "<fg 200>"},
                                           ColourRow{8, 16, ""},         // not bright, too high
                                           ColourRow{4, 6, ""},
                                           ColourRow{4, 9, "<fg 1>"},
                                           ColourRow{4, 13, ""},         // 5 is too high as well
                                           ColourRow{0, 1, ""}));

TEST(CapabilityTerminal, ResetUsesTheFirstOfSgr0SgrAndOp) {
  struct Row {
    Strings strings;
    std::string written;
  };
  for (const Row& row : {Row{{{"sgr0", "A"}, {"sgr", "B%p1%d"}, {"op", "C"}}, "A"},
                         Row{{{"sgr", "B%p1%d%p9%d"}, {"op", "C"}}, "B00"},
                         Row{{{"op", "C"}}, "C"},
                         Row{{{"setaf", "x"}}, ""}}) {
    EventLog log;
    RecordingStream out(log);
    CapabilityTerminal terminal(out, entry_with(8, row.strings));
    EXPECT_EQ(terminal.reset(), !row.written.empty());
    EXPECT_EQ(out.bytes(), row.written);
  }
}

TEST(CapabilityTerminal, EverythingItWritesIsFlushedAtOnce) {
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry_with(8, kColourStrings));
  terminal.write("test a ... ");
  terminal.set_foreground(Colour::Green);
  terminal.write("ok");
  terminal.reset();
  EXPECT_EQ(log, (EventLog{"write test a ... ", "flush", "write <fg 2>", "flush", "write ok", "flush",
                           "write <sgr0>", "flush"}));
}

TEST(CapabilityTerminal, AnExpansionErrorIsAnInvalidDataOutputErrorAndWritesNothing) {
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry_with(8, {{"setaf", "\x1B[%p1%p2%+%+%dm"}, {"setab", "x"}, {"sgr0", "%d"}}));
  for (auto operation : {+[](CapabilityTerminal& t) { t.set_foreground(Colour::Red); },
                         +[](CapabilityTerminal& t) { t.reset(); }}) {
    try {
      operation(terminal);
      ADD_FAILURE() << "no error";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code().category(), invalid_data_category());
      EXPECT_STREQ(error.what(), "InvalidData: stack is empty");
    }
  }
  EXPECT_EQ(log, EventLog{});
}

TEST(CapabilityTerminal, WriteFailuresAreOutputErrors) {
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry_with(8, kColourStrings));
  out.fail_writes = true;
  EXPECT_THROW(terminal.set_foreground(Colour::Red), IoError);
  out.fail_writes = false;
  out.fail_flushes = true;
  EXPECT_THROW(terminal.write("x"), IoError);
}

}  // namespace
}  // namespace runner
