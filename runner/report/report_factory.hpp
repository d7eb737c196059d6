#pragma once

#include <array>
#include <memory>

#include "runner/terminal/colour_terminal.hpp"
#include "runner/report/listing_formatter.hpp"
#include "runner/report/log_report.hpp"
#include "runner/report/report_fanout.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// The chosen format of a run: the terminal it writes through and the
// formatter that writes; the formatter refers to the terminal beside it.
struct RunReport {
  std::unique_ptr<ColourTerminal> terminal;
  std::unique_ptr<ReportFormatter> formatter;
};

// The chosen format of a listing, which never colours.
struct ListingReport {
  std::unique_ptr<ColourTerminal> terminal;
  std::unique_ptr<ListingFormatter> formatter;
};

// Builds the run's format for `options.format`, opening the terminal once;
// `parallel` says whether more than one case may run at once.
RunReport make_run_report(const RunOptions& options, bool parallel);

// Builds the listing's format for `options.format` (a JUnit listing is the
// pretty one), opening the terminal once.
ListingReport make_listing_report(const RunOptions& options);

// The reports of a run as one formatter: the log file when `options.logfile`
// is set, then `format`, so that a result's log line is written before the
// format's result. The log file is created here; throws IoError when it
// cannot be.
class RunReports {
 public:
  RunReports(const RunOptions& options, ReportFormatter& format);
  RunReports(const RunReports&) = delete;  // the fan-out refers to its own list
  RunReports& operator=(const RunReports&) = delete;
  ReportFormatter& formatter() { return fan_out_; }

 private:
  std::unique_ptr<LogReport> log_;
  std::array<ReportFormatter*, 2> reports_;  // the first one or two are in use
  ReportFanOut fan_out_;
};

// The reports of a listing as one formatter: `format`, then the log file
// when `options.logfile` is set, so that a case's log line is written after
// the format's line. The log file is created here; throws IoError when it
// cannot be.
class ListingReports {
 public:
  ListingReports(const RunOptions& options, ListingFormatter& format);
  ListingReports(const ListingReports&) = delete;  // the fan-out refers to its own list
  ListingReports& operator=(const ListingReports&) = delete;
  ListingFormatter& formatter() { return fan_out_; }

 private:
  std::unique_ptr<LogReport> log_;
  std::array<ListingFormatter*, 2> reports_;  // the first one or two are in use
  ListingFanOut fan_out_;
};

}  // namespace runner
