/*
 * Collects the failures of the case running on a thread and joins them into one report. A
 * FailureRecord makes itself the thread's current record while it lives; failed checks add their
 * context notes, store a copy there and may then throw. Once the body has ended, raised_failure,
 * called while an exception is being handled, drops an exception that is already recorded, and
 * settle merges what is left with the stored failures. A check on a thread without a record ends
 * the process.
 */
#include "runner/diagnostics/failure_record.hpp"

#include <exception>
#include <utility>

#include "runner/diagnostics/check_outside_case.hpp"
#include "runner/diagnostics/context_notes.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

thread_local FailureRecord* current_record = nullptr;

// How many ChecksOnlyRecord scopes live on this thread.
thread_local int checks_only_record = 0;

// The line that heads each message after the first: "at <file>:<line>:<col>:".
std::string position_line(const SourcePosition& position) {
  return concat({"at ", position.file, ":", std::to_string(position.line), ":", std::to_string(position.column), ":"});
}

}  // namespace

// The count of exceptions in flight is kept so that a record made during unwinding has its own
// starting point.
FailureRecord::FailureRecord() : outer_(current_record), unwinding_at_start_(std::uncaught_exceptions()) {
  current_record = this;
}

FailureRecord::~FailureRecord() {
  if (current_record == this) current_record = outer_;
}

std::optional<RaisedReport> FailureRecord::raised_failure(
    const std::optional<SourcePosition>& fallback_position) const {
  try {
    // Rethrows to sort the exception by type, so a handler must be active; with none, this would
    // terminate the process.
    throw;
  } catch (const CaseSkip&) {
    // raise_skip stores its reason before it throws, so such a skip is already known. One without
    // a stored reason is reported as a failure.
    if (skip_reason_) return std::nullopt;
    return describe_current_failure(fallback_position);
  } catch (const CaseFailure& failure) {
    // Copies of one failure share its message text: the text's address tells
    // the failure apart from another with the same words.
    for (const CaseFailure& recorded : failures_) {
      if (recorded.message().data() == failure.message().data()) return std::nullopt;
    }
    return describe_current_failure(fallback_position);
  } catch (...) {
    return describe_current_failure(fallback_position);
  }
}

std::optional<RaisedReport> FailureRecord::settle(std::optional<RaisedReport> raised) {
  std::vector<CaseFailure> failures = std::move(failures_);
  // A moved-from vector has no promised content; clearing it means a second settle finds nothing
  // to repeat.
  failures_.clear();
  if (failures.empty()) return raised;
  std::string message(failures.front().message());
  for (std::size_t i = 1; i < failures.size(); ++i) {
    append(message, {"\n", position_line(failures[i].position()), "\n", failures[i].message()});
  }
  if (raised) {
    message += "\n";
    if (raised->position) append(message, {position_line(*raised->position), "\n"});
    message += raised->message;
  }
  // Built whole, so the frames are copied into place rather than assigned.
  return RaisedReport{RaisedFailure{true, message, {}}, failures.front().position(), std::move(message),
                      failures.front().frames()};
}

FailureRecord& FailureRecord::record_on_thread(const CaseFailure& failure) {
  FailureRecord* record = current_record;
  // Does not return, so `record` is not null below.
  if (record == nullptr) end_for_check_outside_case(failure);
  record->failures_.push_back(failure);
  return *record;
}

void settle_failed_check(bool ends_body, std::string message, SourcePosition position) {
  append_context_notes(message);
  const CaseFailure failure(std::move(message), position);
  const FailureRecord& record = FailureRecord::record_on_thread(failure);
  // Throwing from a destructor during unwinding would terminate the process. With a record made at
  // count 0, a check failing at count 1 is therefore only recorded.
  if (ends_body && checks_only_record == 0 && std::uncaught_exceptions() <= record.unwinding_at_start_) throw failure;
}

ChecksOnlyRecord::ChecksOnlyRecord() noexcept { ++checks_only_record; }

ChecksOnlyRecord::~ChecksOnlyRecord() { --checks_only_record; }

// Throws whatever scope or unwinding is active, unlike settle_failed_check.
void raise_failed_check(std::string message, SourcePosition position) {
  append_context_notes(message);
  const CaseFailure failure(std::move(message), position);
  FailureRecord::record_on_thread(failure);
  throw failure;
}

void raise_skip(std::string reason, SourcePosition position) {
  FailureRecord* record = current_record;
  if (record == nullptr) end_for_check_outside_case(CaseFailure(concat({"skipped: ", reason}), position));
  // The first reason stays when a body skips more than once.
  if (!record->skip_reason_) record->skip_reason_ = std::move(reason);
  throw CaseSkip{};
}

}  // namespace runner
