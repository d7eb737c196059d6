/*
 * Decides whether report words are coloured and creates the terminal object for reports.
 */
#include "runner/report/report_terminal.hpp"

#include <unistd.h>

#include "runner/report/plain_terminal.hpp"

namespace runner {

bool use_colour(const RunOptions& options) {
  switch (options.color) {
    case ColorMode::Never: return false;
    case ColorMode::Always: return true;
    // With no_capture set, the terminal check is skipped.
    case ColorMode::Auto: return !options.no_capture && isatty(STDOUT_FILENO) == 1;
  }
  return false;
}

std::unique_ptr<ColourTerminal> open_report_terminal() { return std::make_unique<PlainTerminal>(); }

}  // namespace runner
