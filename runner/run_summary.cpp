/*
 * Sorts one finished case into the run summary by its outcome kind. Each kind listed in the switch
 * raises one counter, so current_test_count() grows by one per call.
 */
#include "runner/run_summary.hpp"

#include <utility>

namespace runner {

void record_result(RunSummary& summary, CompletedTest completed) {
  CaseOutput entry{completed.descriptor, std::move(completed.captured_output)};
  switch (completed.outcome.kind) {
    case TestOutcome::Kind::Passed:
      ++summary.passed;
      summary.successes.push_back(std::move(entry));
      break;
    case TestOutcome::Kind::Failed:
      ++summary.failed;
      summary.failures.push_back(std::move(entry));
      break;
    case TestOutcome::Kind::FailedWithMessage:
      ++summary.failed;
      entry.output += "note: " + completed.outcome.message;
      summary.failures.push_back(std::move(entry));
      break;
    case TestOutcome::Kind::Ignored:
      ++summary.ignored;
      entry.output.clear();
      summary.ignores.push_back(std::move(entry));
      break;
    case TestOutcome::Kind::Measured:
      ++summary.measured;
      // Metrics are keyed by name, so a second measurement under one name replaces the first,
      // while measured counts both.
      summary.metrics.insert_or_assign(std::string(completed.descriptor.name), completed.outcome.samples);
      break;
    case TestOutcome::Kind::TimeLimitExceeded:
      // Counted in failed but kept out of failures, so failed can exceed failures.size().
      ++summary.failed;
      summary.time_failures.push_back(std::move(entry));
      break;
  }
}

}  // namespace runner
