#include "runner/report/outcome_words.hpp"

namespace runner {

const OutcomeWords& outcome_words(TestOutcome::Kind kind) {
  // A benchmark's event line has a form of its own, so its event word is
  // never written.
  static constexpr OutcomeWords kPassed{"ok", "ok", "ok"};
  static constexpr OutcomeWords kFailed{"failed", "failed", "FAILED"};
  static constexpr OutcomeWords kIgnored{"ignored", "ignored", "ignored"};
  static constexpr OutcomeWords kMeasured{"ok", "bench", "bench"};
  static constexpr OutcomeWords kTimeLimit{"failed", "failed (time limit exceeded)", "FAILED (time limit exceeded)"};
  switch (kind) {
    case TestOutcome::Kind::Passed: return kPassed;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: return kFailed;
    case TestOutcome::Kind::Ignored: return kIgnored;
    case TestOutcome::Kind::Measured: return kMeasured;
    case TestOutcome::Kind::TimeLimitExceeded: return kTimeLimit;
  }
  return kFailed;
}

}  // namespace runner
