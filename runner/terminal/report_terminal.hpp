#pragma once

#include <memory>

#include "runner/support/environment.hpp"
#include "runner/terminal/colour_terminal.hpp"
#include "runner/terminal/console.hpp"
#include "runner/terminal/output_stream.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// Whether a pretty or terse run colours its words: never, always, or in auto
// mode exactly when output is captured and standard output is a terminal
// (`stdout_terminal`, which the first form asks the platform for).
bool use_colour(const RunOptions& options);
bool use_colour(const RunOptions& options, bool stdout_terminal);

// Opens the terminal object through which a run's or a listing's report
// reaches standard output: a CapabilityTerminal when a capability entry
// loads, else a ConsoleTerminal. Never fails. Every run and listing opens
// one, whatever its format and colour setting, so the description is looked
// for even when no colour will be written; loading never blocks for that. The second form takes the
// environment, stream and console it works with.
std::unique_ptr<ColourTerminal> open_report_terminal();
std::unique_ptr<ColourTerminal> open_report_terminal(const Environment& environment, OutputStream& out,
                                                     Console& console);

}  // namespace runner
