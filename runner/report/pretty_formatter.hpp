#pragma once

#include <optional>

#include "runner/report/colour_terminal.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/run_options.hpp"

namespace runner {

// The default human-readable report: one line per case, then the captured
// output of failing cases and the summary line. Flushes after every write.
class PrettyFormatter final : public ReportFormatter {
 public:
  PrettyFormatter(ColourTerminal& out, bool use_colour, bool parallel, std::optional<TimeLimits> time_limits);
  void on_discovery_start() override;
  void on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) override;
  void on_discovery_finish(const DiscoverySummary& summary) override;
  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  void on_case_start(const CaseDescriptor& descriptor) override;
  void on_case_timeout(const CaseDescriptor& descriptor) override;
  void on_case_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                      std::optional<Duration> exec_time, std::string_view captured_output,
                      const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override;

 private:
  ColourTerminal& out_;
  bool use_colour_;
  bool parallel_;
  std::optional<TimeLimits> time_limits_;
};

}  // namespace runner
