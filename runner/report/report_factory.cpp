#include "runner/report/report_factory.hpp"

#include "runner/report/json_formatter.hpp"
#include "runner/report/junit_formatter.hpp"
#include "runner/report/pretty_formatter.hpp"
#include "runner/report/report_terminal.hpp"
#include "runner/report/terse_formatter.hpp"

namespace runner {

Report make_report(const RunOptions& options, ReportUse use, bool parallel) {
  const bool listing = use == ReportUse::Listing;
  Report report;
  report.terminal = open_report_terminal();
  ColourTerminal& out = *report.terminal;
  switch (options.format) {
    case ReportFormat::Terse:
      report.formatter = std::make_unique<TerseFormatter>(out, !listing && use_colour(options), !listing && parallel);
      return report;
    case ReportFormat::Junit:
      if (!listing) {
        report.formatter = std::make_unique<JunitReportFormatter>(out);
        return report;
      }
      // A JUnit listing is the pretty one.
      [[fallthrough]];
    case ReportFormat::Pretty:
      if (listing) {
        report.formatter = std::make_unique<PrettyFormatter>(out, false, false, std::nullopt);
      } else {
        report.formatter = std::make_unique<PrettyFormatter>(out, use_colour(options), parallel, options.time_limits);
      }
      return report;
    case ReportFormat::Json:
      report.formatter = std::make_unique<JsonReportFormatter>(out);
      return report;
  }
  return report;
}

}  // namespace runner
