#pragma once

#include <optional>
#include <string>

#include "runner/case_descriptor.hpp"
#include "runner/model/outcome.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// Maps how a case ended to its outcome: a case that skipped itself with
// `skip_reason` and raised no failure is ignored with that reason; else the
// expected-failure rules, then the time limit (only for a Passed case while
// ensure-time is on).
TestOutcome decide_outcome(const CaseDescriptor& descriptor, const std::optional<RaisedFailure>& failure,
                           const std::optional<TimeLimits>& time_limits, std::optional<Duration> exec_time,
                           const std::optional<std::string>& skip_reason = std::nullopt);

}  // namespace runner
