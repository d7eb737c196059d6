#pragma once

#include "runner/terminal/colour_terminal.hpp"
#include "runner/report/listing_formatter.hpp"
#include "runner/report/report_formatter.hpp"

namespace runner {

// The JSON event report: one object per event on a line of its own, each
// line built whole and written with one call, for a run and for a listing.
// Keeps nothing between events and never colours. A passing case's output
// is written only with `show_output`.
class JsonReportFormatter final : public ReportFormatter, public ListingFormatter {
 public:
  explicit JsonReportFormatter(ColourTerminal& out, bool show_output = false) : out_(out), show_output_(show_output) {}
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
  bool show_output_;
};

}  // namespace runner
