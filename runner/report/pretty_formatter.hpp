#pragma once

#include <optional>

#include "runner/terminal/colour_terminal.hpp"
#include "runner/report/console_report.hpp"
#include "runner/report/listing_formatter.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// The default human-readable report: one line per case, then the captured
// output of failing cases (and of passing ones with `show_output`) and the
// summary line; also the listing. Keeps only the cases of those closing
// sections. Flushes after every write.
class PrettyFormatter final : public ReportFormatter, public ListingFormatter {
 public:
  PrettyFormatter(ColourTerminal& out, bool use_colour, bool parallel, std::optional<TimeLimits> time_limits,
                  bool show_output = false);
  void on_discovery_start() override;
  void on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) override;
  void on_discovery_finish(const DiscoverySummary& summary) override;
  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  void on_case_start(const CaseDescriptor& descriptor) override;
  void on_case_timeout(const CaseDescriptor& descriptor) override;
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override;

 private:
  ColourTerminal& out_;
  bool use_colour_;
  bool parallel_;
  std::optional<TimeLimits> time_limits_;
  bool show_output_;
  // The closing sections, in the order their results were handled.
  console::ResultsSection successes_;
  console::ResultsSection failures_;
  console::ResultsSection time_failures_;
};

}  // namespace runner
