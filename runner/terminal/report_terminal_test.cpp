/*
 * Tests the colour decision as a table, and the choice of terminal against a small capability
 * entry written to a temporary directory. The concrete type behind the returned pointer is found
 * with dynamic_cast, and the log shows whether the console was consulted.
 */
#include "runner/terminal/report_terminal.hpp"

#include <filesystem>
#include <fstream>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/terminal/capability_terminal.hpp"
#include "runner/terminal/console_terminal.hpp"
#include "runner/terminal/terminal_test_support.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"

namespace runner {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

using testing_support::EventLog;
using testing_support::FakeConsole;
using testing_support::RecordingStream;

RUNNER_CASE(report_terminal_use_colour_follows_the_colour_setting_capture_and_the_terminal) {
  struct Row {
    ColorMode mode;
    bool no_capture;
    bool terminal;
    bool colour;
  };
  // Never and Always are paired with inputs that would give the opposite answer in auto mode, so
  // the setting must win. The three Auto rows show that colour needs both capture and a terminal.
  for (const Row& row : {Row{ColorMode::Never, false, true, false}, Row{ColorMode::Always, true, false, true},
                         Row{ColorMode::Auto, false, true, true}, Row{ColorMode::Auto, true, true, false},
                         Row{ColorMode::Auto, false, false, false}}) {
    RunOptions options;
    options.color = row.mode;
    options.no_capture = row.no_capture;
    // The thread count must not affect the answer, so each row runs with one thread and with four.
    for (std::size_t threads : {1u, 4u}) {
      options.test_threads = threads;
      auto note = runner::note("mode ", static_cast<int>(row.mode), ", no_capture ", row.no_capture, ", terminal ",
                               row.terminal, ", threads ", threads);
      RUNNER_EXPECT_EQ(use_colour(options, row.terminal), row.colour);
    }
  }
}

RUNNER_CASE(report_terminal_open_report_terminal_a_capability_terminal_when_an_entry_loads_else_the_console) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "open_report_terminal_test";
  std::filesystem::create_directories(dir / "t");
  CapabilityEntry entry;
  entry.names = {"tt"};
  entry.strings = {{"sgr0", "R"}};
  // The file sits in a subdirectory named after the first letter of the terminal name, as terminfo
  // directories are laid out. The temporary ofstream closes at the end of this statement, so the
  // whole image is on disk before the loader reads it.
  std::ofstream(dir / "t/tt", std::ios::binary) << testing_support::image_of(entry, kLegacyEntryMagic).bytes();

  EventLog log;
  RecordingStream out(log);
  FakeConsole console(log, 0x07);
  auto found = open_report_terminal(MapEnvironment(Values{{"TERM", "tt"}, {"TERMINFO", dir.string()}}), out, console);
  auto* capability = dynamic_cast<CapabilityTerminal*>(found.get());
  RUNNER_CHECK_NE(capability, nullptr);
  // Comparing the whole entry shows that it came through the file and the loader unchanged.
  RUNNER_EXPECT_EQ(capability->entry(), entry);
  RUNNER_EXPECT_EQ(log, EventLog{});  // the console is not asked

  // The directory is searched but holds no entry called "none", so the console terminal takes
  // over.
  auto missing =
      open_report_terminal(MapEnvironment(Values{{"TERM", "none"}, {"TERMINFO_DIRS", dir.string()}}), out, console);
  RUNNER_EXPECT_NE(dynamic_cast<ConsoleTerminal*>(missing.get()), nullptr);
  auto without_term = open_report_terminal(MapEnvironment(Values{{"MSYSCON", "mintty.exe"}}), out, console);
  RUNNER_EXPECT_NE(dynamic_cast<ConsoleTerminal*>(without_term.get()), nullptr);
  // Each of the two ConsoleTerminals queries the console once when it is created, and the
  // CapabilityTerminal added nothing.
  RUNNER_EXPECT_EQ(log, (EventLog{"query", "query"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace runner
