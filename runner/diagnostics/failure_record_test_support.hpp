#pragma once

#include <functional>
#include <optional>

#include "runner/diagnostics/failure_record.hpp"

namespace runner::testing_support {

// Runs `call` as a case's body runs, with a failure record of its own, and
// gives the one failure such a case would end with, or nothing when it would
// pass: checks called outside a case would end the process.
inline std::optional<RaisedReport> case_ending_of(const std::function<void()>& call) {
  FailureRecord record;
  std::optional<RaisedReport> raised;
  try {
    call();
  } catch (...) {
    raised = record.raised_failure(std::nullopt);
  }
  return record.settle(std::move(raised));
}

}  // namespace runner::testing_support
