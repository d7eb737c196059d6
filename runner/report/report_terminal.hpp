#pragma once

#include <memory>

#include "runner/report/colour_terminal.hpp"
#include "runner/run_options.hpp"

namespace runner {

// Whether a pretty or terse run colours its words: never, always, or in auto
// mode exactly when output is captured and standard output is a terminal.
bool use_colour(const RunOptions& options);

// Opens the terminal object through which a run's or a listing's report
// reaches standard output. Never fails; the choice of kind is made here only.
std::unique_ptr<ColourTerminal> open_report_terminal();

}  // namespace runner
