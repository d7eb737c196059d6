#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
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

// The bookkeeping of one handled result: its counter grows and the case,
// with its captured output moved in, joins the matching list.
void record_result(RunSummary& summary, CompletedTest completed);

}  // namespace runner
