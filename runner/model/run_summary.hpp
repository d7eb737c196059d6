#pragma once

#include <cstddef>
#include <optional>

#include "runner/model/outcome.hpp"

namespace runner {

// The counters of one run. The run loop owns it; report formats only read it,
// and keep for themselves whatever of the results their report shows.
struct RunSummary {
  std::size_t total = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  std::optional<Duration> exec_time;

  std::size_t current_test_count() const { return passed + failed + ignored + measured; }

  // Whether the run passed: no case failed. Each report words its verdict as
  // it will, and every verdict, so the exit status too, is this one.
  bool succeeded() const { return failed == 0; }
};

// What a listing counted: entries listed as cases, as benchmarks, and those
// whose (adjusted) ignore flag is set.
struct DiscoverySummary {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  std::size_t ignored = 0;
};

// The bookkeeping of one handled result: its counter grows. A benchmark's
// samples are not kept here: the formatters show them as each result comes.
void record_result(RunSummary& summary, const CompletedTest& completed);

}  // namespace runner
