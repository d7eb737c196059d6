#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/source_position.hpp"

namespace runner {

// The failures the soft checks of one case record. While it lives it is the
// record of the thread that made it (one per case, made around the case's
// body), so nothing recorded outlives the case; settle folds the record and
// the failure the case raised into the one failure the case ends with.
class SoftFailureScope {
 public:
  SoftFailureScope();
  ~SoftFailureScope();
  SoftFailureScope(const SoftFailureScope&) = delete;
  SoftFailureScope& operator=(const SoftFailureScope&) = delete;

  // `raised` alone when nothing was recorded. Else one text failure at the
  // first recorded position, with its frames: every recorded message in
  // order, each after the first preceded by a line "at <file>:<line>:<col>:",
  // then the raised failure's message in the same form (without the line
  // when it has no position). Empties the record.
  std::optional<RaisedReport> settle(std::optional<RaisedReport> raised);

 private:
  friend bool record_soft_failure(std::string message, SourcePosition position);

  std::vector<CaseFailure> failures_;
  SoftFailureScope* outer_;
};

// Adds a failure to the record of the calling thread; false, and nothing
// recorded, when the thread has none (it runs no case).
bool record_soft_failure(std::string message, SourcePosition position);

}  // namespace runner
