#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runner/terminal/colour_terminal.hpp"
#include "runner/report/console_report.hpp"
#include "runner/report/listing_formatter.hpp"
#include "runner/report/report_formatter.hpp"

namespace runner {

// The quiet report: one character per passing or ignored case, a line of its
// own per failing case, then the same sections and summary as the pretty one
// (without the time-limit section); also the listing, without a count line.
// Keeps only the cases of those sections and the ignored case of a one-case run.
class TerseFormatter final : public ReportFormatter, public ListingFormatter {
 public:
  TerseFormatter(ColourTerminal& out, bool use_colour, bool parallel, bool show_output = false);
  void on_discovery_start() override;
  void on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) override;
  void on_discovery_finish(const DiscoverySummary& summary) override;
  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  void on_case_start(const CaseDescriptor& descriptor) override;
  void on_case_timeout(const CaseDescriptor& descriptor) override;
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override;

 private:
  // " written/total" and a line end.
  std::string progress() const;
  // One result character, then the progress when the line is full.
  void write_short(std::string_view mark, std::optional<Colour> colour);

  ColourTerminal& out_;
  bool use_colour_;
  std::size_t written_ = 0;
  std::size_t column_ = 0;
  std::size_t expected_total_ = 0;
  bool show_output_;
  console::ResultsSection successes_;
  console::ResultsSection failures_;
  // The line that ends the report of a run of one entry when its last
  // ignored case has a message; empty otherwise.
  std::string only_ignored_line_;
};

}  // namespace runner
