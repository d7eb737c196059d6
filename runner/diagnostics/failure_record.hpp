#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/source_position.hpp"

namespace runner {

// A check failed with `message` at `position`. On a thread with a record (a
// FailureRecord, below) it is recorded there; then, when `ends_body`, it is
// raised as a CaseFailure to end the case's body, unless more exceptions
// unwind on the thread than when the record was made, or a ChecksOnlyRecord
// lives on the thread: the check runs in tear-down (a destructor), where
// raising would end the process, so it returns as a soft check does. On a thread with no record (no case runs
// there) it ends the process through end_for_check_outside_case and never
// returns.
void settle_failed_check(bool ends_body, std::string message, SourcePosition position);

// While one lives on a thread, a failed check there that would end the body
// records its failure and returns, as a soft check does: for a fixture's
// tear-down, a destructor that may not raise whether or not an exception
// unwinds. Scopes nest; each ends on the thread that made it.
class ChecksOnlyRecord {
 public:
  ChecksOnlyRecord() noexcept;
  ~ChecksOnlyRecord();
  ChecksOnlyRecord(const ChecksOnlyRecord&) = delete;
  ChecksOnlyRecord& operator=(const ChecksOnlyRecord&) = delete;
};

// As settle_failed_check ending the body, but raised even while an exception
// unwinds: for runner::fail, which never returns.
[[noreturn]] void raise_failed_check(std::string message, SourcePosition position);

// What runner::skip raises to end a case's body once the skip is recorded
// on the case; no std::exception, so that handlers of those let it pass.
struct CaseSkip {};

// Records on the calling thread's record that its case skips itself with
// `reason`, then raises CaseSkip. On a thread with no record it ends the
// process as a check failing there does, with the message "skipped: <reason>".
[[noreturn]] void raise_skip(std::string reason, SourcePosition position);

// The failures that the checks of one case record, hard and soft, in the
// order they failed. While it lives it is the record of the thread that made
// it (one per case, made around the case's body), so nothing recorded
// outlives the case; settle folds the record and the failure the body raised
// into the one failure the case ends with.
class FailureRecord {
 public:
  FailureRecord();
  ~FailureRecord();
  FailureRecord(const FailureRecord&) = delete;
  FailureRecord& operator=(const FailureRecord&) = delete;

  // Call inside a catch block: the exception being handled as the failure
  // the body raised (as describe_current_failure describes it), or nothing
  // when it is a failed check's failure that this record holds already.
  std::optional<RaisedReport> raised_failure(const std::optional<SourcePosition>& fallback_position) const;

  // `raised` alone when nothing was recorded. Else one text failure at the
  // first recorded position, with its frames: every recorded message in
  // order, each after the first preceded by a line "at <file>:<line>:<col>:",
  // then the raised failure's message in the same form (without the line
  // when it has no position). Empties the record.
  std::optional<RaisedReport> settle(std::optional<RaisedReport> raised);

  // The reason of the first skip recorded, if the case skipped itself.
  const std::optional<std::string>& skip_reason() const noexcept { return skip_reason_; }

 private:
  friend void settle_failed_check(bool ends_body, std::string message, SourcePosition position);
  friend void raise_failed_check(std::string message, SourcePosition position);
  friend void raise_skip(std::string reason, SourcePosition position);

  // Records `failure` on the calling thread's record and gives that record;
  // ends the process when the thread has none.
  static FailureRecord& record_on_thread(const CaseFailure& failure);

  std::vector<CaseFailure> failures_;
  std::optional<std::string> skip_reason_;
  FailureRecord* outer_;
  // The exceptions unwinding on the thread when the record was made.
  int unwinding_at_start_;
};

}  // namespace runner
