#include "runner/terminal/console_terminal.hpp"

#include <gtest/gtest.h>

#include "runner/support/os_error.hpp"
#include "runner/terminal/terminal_test_support.hpp"

namespace runner {
namespace {

using testing_support::EventLog;
using testing_support::FakeConsole;
using testing_support::RecordingStream;

TEST(ConsoleColourBits, SwapBlueAndRedAndKeepIntensity) {
  const std::uint16_t expected[16] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7,
                                      0x8, 0xC, 0xA, 0xE, 0x9, 0xD, 0xB, 0xF};
  for (std::uint32_t colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(console_colour_bits(colour), expected[colour]) << colour;
    EXPECT_EQ(console_colour_bits(console_colour_bits(colour)), colour) << colour;
  }
  // Above 15: the value modulo 8, bright.
  EXPECT_EQ(console_colour_bits(17), 0xC);
  EXPECT_EQ(console_colour_bits(22), 0xB);
  EXPECT_EQ(console_colour_bits(255), 0xF);
}

TEST(ConsoleTerminal, ReadsTheDefaultsOnceAtCreationAndChangesNothing) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, 0x1C);  // bright red on blue
  ConsoleTerminal terminal(out, console);
  EXPECT_EQ(log, EventLog{"query"});
  EXPECT_EQ(terminal.default_foreground(), 9u);
  EXPECT_EQ(terminal.default_background(), 4u);
  EXPECT_EQ(terminal.current_foreground(), 9u);
  EXPECT_EQ(terminal.current_background(), 4u);
}

TEST(ConsoleTerminal, WithoutAConsoleTheDefaultsAreWhiteOnBlack) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, std::nullopt);
  ConsoleTerminal terminal(out, console);
  EXPECT_EQ(terminal.default_foreground(), 7u);
  EXPECT_EQ(terminal.default_background(), 0u);
}

TEST(ConsoleTerminal, FlushesBeforeEachChangeAndResetsToWhatItFound) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, 0x8000 | 0x3E);  // other bits, yellow on cyan
  ConsoleTerminal terminal(out, console);
  terminal.write("test a ... ");
  EXPECT_TRUE(terminal.set_foreground(Colour::Green));
  terminal.write("ok");
  EXPECT_TRUE(terminal.reset());
  EXPECT_TRUE(terminal.set_foreground(static_cast<Colour>(12)));
  EXPECT_EQ(log, (EventLog{"query", "write test a ... ", "flush",
                           "flush", "attribute 0x32",  // green on the cyan found
                           "write ok", "flush",
                           "flush", "attribute 0x3e",  // only the colour bits come back
                           "flush", "attribute 0x39"}));
  EXPECT_EQ(terminal.current_foreground(), 12u);
  EXPECT_EQ(terminal.current_background(), 6u);  // cyan
}

TEST(ConsoleTerminal, FailingConsoleCallsAndFlushesAreIgnored) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, std::nullopt);
  ConsoleTerminal terminal(out, console);
  out.fail_flushes = true;
  EXPECT_TRUE(terminal.set_foreground(Colour::Red));
  EXPECT_TRUE(terminal.reset());
  EXPECT_EQ(log, (EventLog{"query", "attribute 0x04", "attribute 0x07"}));
}

TEST(ConsoleTerminal, WriteFailuresAreOutputErrors) {
  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, 0x07);
  ConsoleTerminal terminal(out, console);
  out.fail_writes = true;
  EXPECT_THROW(terminal.write("x"), IoError);
}

}  // namespace
}  // namespace runner
