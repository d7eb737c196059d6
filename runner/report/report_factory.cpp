/*
 * Turns the run options into the objects that write a run's or a listing's output. The make
 * functions open one terminal and build the chosen formatter on top of it. The two constructors
 * then put a caller's formatter and an optional log file behind one fan-out; they only point to
 * that formatter, so its owner must outlive them.
 */
#include "runner/report/report_factory.hpp"

#include "runner/report/json_formatter.hpp"
#include "runner/report/junit_formatter.hpp"
#include "runner/report/pretty_formatter.hpp"
#include "runner/terminal/report_terminal.hpp"
#include "runner/report/terse_formatter.hpp"

namespace runner {

namespace {

std::unique_ptr<LogReport> open_log(const RunOptions& options) {
  if (!options.logfile) return nullptr;
  return std::make_unique<LogReport>(*options.logfile);
}

}  // namespace

RunReport make_run_report(const RunOptions& options, bool parallel) {
  RunReport report;
  report.terminal = open_report_terminal();
  // Refers to the heap object, not to the pointer, so the formatter's reference stays good when
  // the report is handed to the caller.
  ColourTerminal& out = *report.terminal;
  const bool show = options.show_output;
  switch (options.format) {
    case ReportFormat::Terse:
      report.formatter = std::make_unique<TerseFormatter>(out, use_colour(options), parallel, show);
      break;
    case ReportFormat::Junit: report.formatter = std::make_unique<JunitReportFormatter>(out, show); break;
    case ReportFormat::Pretty:
      report.formatter =
          std::make_unique<PrettyFormatter>(out, use_colour(options), parallel, options.time_limits, show);
      break;
    case ReportFormat::Json: report.formatter = std::make_unique<JsonReportFormatter>(out, show); break;
  }
  return report;
}

ListingReport make_listing_report(const RunOptions& options) {
  ListingReport report;
  report.terminal = open_report_terminal();
  ColourTerminal& out = *report.terminal;
  switch (options.format) {
    case ReportFormat::Terse: report.formatter = std::make_unique<TerseFormatter>(out, false, false); break;
    case ReportFormat::Json: report.formatter = std::make_unique<JsonReportFormatter>(out); break;
    case ReportFormat::Junit:
    case ReportFormat::Pretty:
      report.formatter = std::make_unique<PrettyFormatter>(out, false, false, std::nullopt);
      break;
  }
  return report;
}

// Members are initialised in declaration order: the log, the list that points to it, then the span
// over the list. Without a log both slots hold `format`, but the span has length 1, so it gets
// each call once.
RunReports::RunReports(const RunOptions& options, ReportFormatter& format)
    : log_(open_log(options)),
      // The log file first when there is one, else `format` alone.
      reports_{log_ ? log_.get() : &format, &format},
      fan_out_(std::span<ReportFormatter* const>(reports_.data(), log_ ? 2 : 1)) {}

// Without a log the second slot is null, and the span of length 1 keeps the fan-out from reaching
// it.
ListingReports::ListingReports(const RunOptions& options, ListingFormatter& format)
    : log_(open_log(options)),
      // `format`, then the log file when there is one.
      reports_{&format, log_.get()},
      fan_out_(std::span<ListingFormatter* const>(reports_.data(), log_ ? 2 : 1)) {}

}  // namespace runner
