/*
 * Sorts a finished case into one of four counters by its outcome; the three failing kinds share
 * one, so a case over its time limit fails the run.
 */
#include "runner/model/run_summary.hpp"

namespace runner {

void record_result(RunSummary& summary, const CompletedTest& completed) {
  switch (completed.outcome.kind) {
    case TestOutcome::Kind::Passed: ++summary.passed; break;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimeLimitExceeded: ++summary.failed; break;
    case TestOutcome::Kind::Ignored: ++summary.ignored; break;
    case TestOutcome::Kind::Measured: ++summary.measured; break;
  }
}

}  // namespace runner
