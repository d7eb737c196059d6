#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runner/case_descriptor.hpp"
#include "runner/outcome.hpp"
#include "runner/run_summary.hpp"

namespace runner {

// One report format. Exactly one formatter serves a run or a listing and is
// called only from the runner's thread. Every operation throws IoError when
// writing fails; nothing is written after the first failure.
class ReportFormatter {
 public:
  virtual ~ReportFormatter() = default;

  virtual void on_discovery_start() = 0;
  virtual void on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) = 0;
  virtual void on_discovery_finish(const DiscoverySummary& summary) = 0;
  virtual void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) = 0;
  virtual void on_case_start(const CaseDescriptor& descriptor) = 0;
  virtual void on_case_timeout(const CaseDescriptor& descriptor) = 0;
  // `summary` does not yet count this result.
  virtual void on_case_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                              std::optional<Duration> exec_time, std::string_view captured_output,
                              const RunSummary& summary) = 0;
  // Returns the run's success flag: true exactly when no case failed.
  virtual bool on_run_finish(const RunSummary& summary) = 0;
};

}  // namespace runner
