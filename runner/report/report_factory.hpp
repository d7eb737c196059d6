#pragma once

#include <memory>

#include "runner/report/colour_terminal.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/run_options.hpp"

namespace runner {

// What a report is built for: a run, or a listing (never coloured).
enum class ReportUse { Run, Listing };

// The report of one run or listing: the terminal it writes through and the
// formatter that writes; the formatter refers to the terminal it owns beside it.
struct Report {
  std::unique_ptr<ColourTerminal> terminal;
  std::unique_ptr<ReportFormatter> formatter;
};

// Builds the report for `options.format`, opening the terminal once. For a
// run, `parallel` says whether more than one case may run at once.
Report make_report(const RunOptions& options, ReportUse use, bool parallel);

}  // namespace runner
