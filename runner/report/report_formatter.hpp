#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/outcome.hpp"

namespace runner {

// A case with the output it captured, as kept in the run summary lists.
struct CaseOutput {
  CaseDescriptor descriptor;
  std::string output;
};

// The state of one run: counters and result lists. The run loop owns it;
// report formats only read it.
struct RunSummary {
  std::size_t total = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  std::optional<Duration> exec_time;
  std::vector<CaseOutput> failures;
  std::vector<CaseOutput> time_failures;
  std::vector<CaseOutput> successes;
  std::vector<CaseOutput> ignores;
  std::map<std::string, BenchSamples, std::less<>> metrics;
  bool show_output = false;

  std::size_t current_test_count() const { return passed + failed + ignored + measured; }
};

// What a listing counted: entries listed as cases, as benchmarks, and those
// whose (adjusted) ignore flag is set.
struct DiscoverySummary {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  std::size_t ignored = 0;
};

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
