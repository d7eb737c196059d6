#pragma once

#include <optional>

#include "runner/case_descriptor.hpp"
#include "runner/model/outcome.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// Maps how a case ended to its outcome: the expected-failure rules, then the
// time limit (only for a Passed case while ensure-time is on).
TestOutcome decide_outcome(const CaseDescriptor& descriptor, const std::optional<RaisedFailure>& failure,
                           const std::optional<TimeLimits>& time_limits, std::optional<Duration> exec_time);

}  // namespace runner
