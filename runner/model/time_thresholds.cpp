/*
 * Picks the time limits by case kind; Unknown leaves the switch and reaches the fixed pair, which
 * no setting changes.
 */
#include "runner/model/time_thresholds.hpp"

#include <chrono>

namespace runner {

ThresholdPair thresholds_for(const TimeLimits& limits, CaseKind kind) {
  switch (kind) {
    case CaseKind::Unit: return limits.unit_limits;
    case CaseKind::Integration: return limits.integration_limits;
    case CaseKind::Doc: return limits.doctest_limits;
    case CaseKind::Unknown: break;
  }
  return ThresholdPair{std::chrono::seconds(60), std::chrono::seconds(120)};
}

}  // namespace runner
