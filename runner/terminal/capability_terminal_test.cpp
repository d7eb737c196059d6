/*
 * Drives a CapabilityTerminal over a RecordingStream and compares the bytes, the return values and
 * the order of writes and flushes. The cases build their entry with entry_with, mostly from
 * kColourStrings, whose readable markers show which capability was expanded and with what number.
 * The shared EventLog carries the order of events, while out.bytes() carries only the text. The
 * cases go from the colour count, through choosing and folding a colour and picking a reset
 * string, to flushing and the two sources of IoError, expansion and the stream.
 */
#include "runner/terminal/capability_terminal.hpp"

#include "runner/expression_checks.hpp"
#include "runner/support/os_error.hpp"
#include "runner/table_case.hpp"
#include "runner/terminal/terminal_test_support.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"

namespace runner {
namespace {

using testing_support::EventLog;
using testing_support::RecordingStream;

using Strings = std::map<std::string, std::string, std::less<>>;

// Without a value for `colours` the entry has no "colors" number at all, which is a different
// input from a count of 0.
CapabilityEntry entry_with(std::optional<std::int32_t> colours, Strings strings) {
  testing_support::NamedEntry entry;
  entry.names = {"test"};
  if (colours) entry.numbers["colors"] = *colours;
  entry.strings = std::move(strings);
  return testing_support::entry_of(entry);
}

// "%p1%d" prints the first parameter in decimal, so expanding "setaf" with 2 gives "<fg 2>". A
// "<bg" in the output would mean that the wrong string was used.
const Strings kColourStrings = {{"setaf", "<fg %p1%d>"}, {"setab", "<bg %p1%d>"}, {"sgr0", "<sgr0>"}};

RUNNER_CASE(capability_terminal_colour_count_needs_both_colour_strings) {
  EventLog log;
  RecordingStream out(log);
  RUNNER_EXPECT_EQ(CapabilityTerminal(out, entry_with(256, kColourStrings)).colour_count(), 256);
  RUNNER_EXPECT_EQ(CapabilityTerminal(out, entry_with(std::nullopt, kColourStrings)).colour_count(), 0);
  // A count of 8 is not enough here: with either colour string missing the terminal must report 0.
  RUNNER_EXPECT_EQ(CapabilityTerminal(out, entry_with(8, {{"setaf", "x"}})).colour_count(), 0);
  RUNNER_EXPECT_EQ(CapabilityTerminal(out, entry_with(8, {{"setab", "x"}})).colour_count(), 0);
}

struct ColourRow {
  std::int32_t colours;
  unsigned colour;
  std::string written;  // empty: the terminal does not act
};

// The rows pin down one rule: a colour from 8 to 15 that is not below the colour count loses 8,
// and the result must still be below the count. With 8 colours, 9 becomes 1. With 10 colours, 9
// fits and stays while 10 becomes 2. With 4 colours, 13 becomes 5, which is still too high, so
// nothing is written. 16 is outside the bright range and is not folded.
RUNNER_TABLE_CASE(capability_terminal_writes_the_colour_or_nothing, ColourRow,
                  {{"eight_plain", {8, 2, "<fg 2>"}},
                   {"eight_bright_falls_back_to_plain", {8, 9, "<fg 1>"}},
                   {"eight_brightest_falls_back", {8, 15, "<fg 7>"}},
                   {"sixteen_keep_bright", {16, 9, "<fg 9>"}},
                   {"many_keep_bright", {256, 15, "<fg 15>"}},
                   {"ten_keep_nine", {10, 9, "<fg 9>"}},
                   {"ten_fold_ten", {10, 10, "<fg 2>"}},
                   {"eight_bright_black", {8, 8, "<fg 0>"}},
                   {"many_indexed", {256, 200, "<fg 200>"}},
                   {"eight_not_bright_too_high", {8, 16, ""}},
                   {"four_too_high", {4, 6, ""}},
                   {"four_bright_falls_back", {4, 9, "<fg 1>"}},
                   {"four_bright_too_high", {4, 13, ""}},
                   {"no_colours", {0, 1, ""}}}) {
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry_with(row.colours, kColourStrings));
  // Colour names only 0 to 7, but its fixed underlying type lets the cast carry any unsigned
  // number. The returned flag must agree with whether bytes were written.
  RUNNER_EXPECT_EQ(terminal.set_foreground(static_cast<Colour>(row.colour)), !row.written.empty());
  RUNNER_EXPECT_EQ(out.bytes(), row.written);
}

// Each row drops the string preferred in the row before it, so the next choice shows. In the
// second row "sgr" prints its first and ninth parameters, and "B00" proves that both are passed as
// zero. The last row has none of the three, so reset() returns false and writes nothing.
RUNNER_CASE(capability_terminal_reset_uses_the_first_of_sgr0_sgr_and_op) {
  struct Row {
    Strings strings;
    std::string written;
  };
  for (const Row& row :
       {Row{{{"sgr0", "A"}, {"sgr", "B%p1%d"}, {"op", "C"}}, "A"}, Row{{{"sgr", "B%p1%d%p9%d"}, {"op", "C"}}, "B00"},
        Row{{{"op", "C"}}, "C"}, Row{{{"setaf", "x"}}, ""}}) {
    EventLog log;
    RecordingStream out(log);
    CapabilityTerminal terminal(out, entry_with(8, row.strings));
    RUNNER_EXPECT_EQ(terminal.reset(), !row.written.empty());
    RUNNER_EXPECT_EQ(out.bytes(), row.written);
  }
}

RUNNER_CASE(capability_terminal_everything_it_writes_is_flushed_at_once) {
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry_with(8, kColourStrings));
  terminal.write("test a ... ");
  terminal.set_foreground(Colour::Green);
  terminal.write("ok");
  terminal.reset();
  // The stream and the expectations share one ordered log, so a flush that was missing, or delayed
  // until after the next write, would change this list.
  RUNNER_EXPECT_EQ(log, (EventLog{"write test a ... ", "flush", "write <fg 2>", "flush", "write ok", "flush",
                                  "write <sgr0>", "flush"}));
}

RUNNER_CASE(capability_terminal_an_expansion_error_is_an_invalid_data_output_error_and_writes_nothing) {
  EventLog log;
  RecordingStream out(log);
  // "setaf" pushes two values; the first "%+" leaves their sum, and the second finds only that one
  // value to add. "sgr0" prints from a stack that was never filled. "setab" is there only so that
  // the colour count is 8 and set_foreground gets as far as expanding.
  CapabilityTerminal terminal(out, entry_with(8, {{"setaf", "\x1B[%p1%p2%+%+%dm"}, {"setab", "x"}, {"sgr0", "%d"}}));
  for (auto operation : {+[](CapabilityTerminal& t) { t.set_foreground(Colour::Red); },
                         +[](CapabilityTerminal& t) {
                           t.reset();
                         }}) {
    try {
      operation(terminal);
      runner::expect(false, "no error");
    } catch (const IoError& error) {
      RUNNER_EXPECT_EQ(error.code().category(), invalid_data_category());
      RUNNER_EXPECT_EQ(std::string_view(error.what()), std::string_view("InvalidData: stack is empty"));
    }
  }
  // The "setaf" string begins with literal bytes before the failing operator. An empty log shows
  // that the expansion finishes before anything reaches the stream.
  RUNNER_EXPECT_EQ(log, EventLog{});
}

RUNNER_CASE(capability_terminal_write_failures_are_output_errors) {
  EventLog log;
  RecordingStream out(log);
  CapabilityTerminal terminal(out, entry_with(8, kColourStrings));
  out.fail_writes = true;
  RUNNER_EXPECT_THROWS(IoError, [&] { terminal.set_foreground(Colour::Red); });
  // Writes must work again here, or the next call would throw before it reached the flush that is
  // being tested.
  out.fail_writes = false;
  out.fail_flushes = true;
  RUNNER_EXPECT_THROWS(IoError, [&] { terminal.write("x"); });
}

}  // namespace
}  // namespace runner
