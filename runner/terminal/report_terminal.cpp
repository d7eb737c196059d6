/*
 * Decides whether a report is coloured and picks the terminal that carries it. The two choices are
 * independent: opening a terminal does not look at the colour setting. The short forms fill in the
 * process's own environment, stream and console and pass them to the full forms, which tests can
 * call directly.
 */
#include "runner/terminal/report_terminal.hpp"

#include "runner/terminal/terminfo/capability_load.hpp"
#include "runner/terminal/capability_terminal.hpp"
#include "runner/terminal/console_terminal.hpp"
#include "runner/support/terminal_platform.hpp"

namespace runner {

bool use_colour(const RunOptions& options) { return use_colour(options, stdout_is_terminal()); }

bool use_colour(const RunOptions& options, bool stdout_terminal) {
  switch (options.color) {
    case ColorMode::Never: return false;
    case ColorMode::Always: return true;
    case ColorMode::Auto: return !options.no_capture && stdout_terminal;
  }
  // Reached only when the mode holds a value outside the three enumerators.
  return false;
}

std::unique_ptr<ColourTerminal> open_report_terminal() {
  return open_report_terminal(Environment::process(), standard_output(), system_console());
}

std::unique_ptr<ColourTerminal> open_report_terminal(const Environment& environment, OutputStream& out,
                                                     Console& console) {
  if (auto entry = load_capability_entry(environment)) {
    return std::make_unique<CapabilityTerminal>(out, std::move(*entry));
  }
  return std::make_unique<ConsoleTerminal>(out, console);
}

}  // namespace runner
