#pragma once

#include "runner/case_descriptor.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// The warn and critical times that apply to a case of `kind`: the pair the
// settings hold for its kind, or a fixed pair (60 s, 120 s) for an unknown kind.
ThresholdPair thresholds_for(const TimeLimits& limits, CaseKind kind);

}  // namespace runner
