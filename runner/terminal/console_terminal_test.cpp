/*
 * Checks the colour mapping alone, then a ConsoleTerminal between a RecordingStream and a
 * FakeConsole. Both fakes append to one EventLog, so the cases can assert how stream flushes and
 * console calls interleave. FakeConsole starts from a given attribute word, or from none to act as
 * something that is not a console.
 */
#include "runner/terminal/console_terminal.hpp"

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/support/os_error.hpp"
#include "runner/terminal/terminal_test_support.hpp"

namespace runner {
namespace {

using testing_support::EventLog;
using testing_support::FakeConsole;
using testing_support::RecordingStream;

RUNNER_CASE(console_terminal_colour_bits_swap_blue_and_red_and_keep_intensity) {
  const std::uint16_t expected[16] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7, 0x8, 0xC, 0xA, 0xE, 0x9, 0xD, 0xB, 0xF};
  for (std::uint32_t colour = 0; colour < 16; ++colour) {
    auto note = runner::note("colour ", colour);
    RUNNER_EXPECT_EQ(console_colour_bits(colour), expected[colour]);
    // Applying the mapping twice must give the colour back, because the constructor uses the same
    // function to turn attribute bits into colour numbers.
    RUNNER_EXPECT_EQ(console_colour_bits(console_colour_bits(colour)), colour);
  }
  // Above 15: the value modulo 8, bright.
  RUNNER_EXPECT_EQ(console_colour_bits(17), 0xC);
  // 22 modulo 8 is 6, whose bits are 0x3, and the intensity bit makes 0xB.
  RUNNER_EXPECT_EQ(console_colour_bits(22), 0xB);
  RUNNER_EXPECT_EQ(console_colour_bits(255), 0xF);
}

RUNNER_CASE(console_terminal_reads_the_defaults_once_at_creation_and_changes_nothing) {
  EventLog log;
  RecordingStream out(log);
  // The low four bits, 0xC, are red plus intensity, colour 9; the next four, 0x1, are blue, colour
  // 4.
  FakeConsole console(log, 0x1C);  // bright red on blue
  ConsoleTerminal terminal(out, console);
  // One query and no attribute call: creating the terminal leaves the console as it was.
  RUNNER_EXPECT_EQ(log, EventLog{"query"});
  RUNNER_EXPECT_EQ(terminal.default_foreground(), 9u);
  RUNNER_EXPECT_EQ(terminal.default_background(), 4u);
  RUNNER_EXPECT_EQ(terminal.current_foreground(), 9u);
  RUNNER_EXPECT_EQ(terminal.current_background(), 4u);
}

RUNNER_CASE(console_terminal_without_a_console_the_defaults_are_white_on_black) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, std::nullopt);
  ConsoleTerminal terminal(out, console);
  RUNNER_EXPECT_EQ(terminal.default_foreground(), 7u);
  RUNNER_EXPECT_EQ(terminal.default_background(), 0u);
}

RUNNER_CASE(console_terminal_flushes_before_each_change_and_resets_to_what_it_found) {
  EventLog log;
  RecordingStream out(log);
  // 0xE reads as colour 11 and 0x3 as colour 6. The 0x8000 bit lies outside both fields and is not
  // remembered.
  FakeConsole console(log, 0x8000 | 0x3E);  // other bits, yellow on cyan
  ConsoleTerminal terminal(out, console);
  terminal.write("test a ... ");
  RUNNER_EXPECT(terminal.set_foreground(Colour::Green));
  terminal.write("ok");
  RUNNER_EXPECT(terminal.reset());
  RUNNER_EXPECT(terminal.set_foreground(static_cast<Colour>(12)));
  // Two flushes come in a row because write ends with one and apply starts with another. Colour 12
  // is bright blue, bits 0x9, which over the cyan background gives 0x39.
  RUNNER_EXPECT_EQ(
      log, (EventLog{"query", "write test a ... ", "flush", "flush", "attribute 0x32",  // green on the cyan found
                     "write ok", "flush", "flush", "attribute 0x3e",  // only the colour bits come back
                     "flush", "attribute 0x39"}));
  RUNNER_EXPECT_EQ(terminal.current_foreground(), 12u);
  RUNNER_EXPECT_EQ(terminal.current_background(), 6u);  // cyan
}

RUNNER_CASE(console_terminal_failing_console_calls_and_flushes_are_ignored) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, std::nullopt);
  ConsoleTerminal terminal(out, console);
  out.fail_flushes = true;
  RUNNER_EXPECT(terminal.set_foreground(Colour::Red));
  RUNNER_EXPECT(terminal.reset());
  // The failing flush throws before it is logged, so no "flush" appears, yet each attribute call
  // is still made. The fake refuses those calls too, and both operations still return true.
  RUNNER_EXPECT_EQ(log, (EventLog{"query", "attribute 0x04", "attribute 0x07"}));
}

RUNNER_CASE(console_terminal_write_failures_are_output_errors) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, 0x07);
  ConsoleTerminal terminal(out, console);
  out.fail_writes = true;
  RUNNER_EXPECT_THROWS(IoError, [&] { terminal.write("x"); });
}

}  // namespace
}  // namespace runner
