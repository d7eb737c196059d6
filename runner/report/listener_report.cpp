/*
 * Lets listeners take part in a run as extra reports. ListenerReports calls the factories, wraps
 * each listener it gets in a ListenerReport and places these behind the built-in report in one
 * fan-out. A ListenerReport turns the operations of a report into listener events. Factory calls
 * and events alike go through guarded(), so an exception from either leaves as an IoError.
 */
#include "runner/report/listener_report.hpp"

#include <string>
#include <typeinfo>

#include "runner/diagnostics/demangle.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/support/os_error.hpp"

namespace runner {

namespace {

// Calls `call`; whatever it throws leaves as IoError::listener_failed, with
// the type of `listener` (null: one not made yet) and the text or the type
// of what was thrown.
template <class Call>
void guarded(const Listener* listener, Call call) {
  try {
    call();
  } catch (...) {
    // The exception isn't named or passed on, so this call has to stay inside the handler, where
    // it is still the current one.
    const RaisedFailure raised = describe_current_failure(std::nullopt).failure;
    // Applied to the object and not the pointer, typeid gives the listener's actual class, because
    // Listener has virtual functions.
    std::string message = listener ? demangle(typeid(*listener).name()) : "a listener's factory";
    message += ": ";
    message += raised.is_text ? raised.text : "threw a " + raised.type_name;
    throw IoError::listener_failed(message);
  }
}

// Both kinds of failure become one outcome; a listener can tell them apart only by the event's
// message.
CaseEndEvent::Outcome outcome_of(TestOutcome::Kind kind) {
  switch (kind) {
    case TestOutcome::Kind::Passed: return CaseEndEvent::Outcome::Passed;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: return CaseEndEvent::Outcome::Failed;
    case TestOutcome::Kind::Ignored: return CaseEndEvent::Outcome::Ignored;
    case TestOutcome::Kind::Measured: return CaseEndEvent::Outcome::Measured;
    case TestOutcome::Kind::TimeLimitExceeded: return CaseEndEvent::Outcome::TimeLimitExceeded;
  }
  return CaseEndEvent::Outcome::Failed;
}

}  // namespace

CaseEndEvent case_end_event(const CompletedTest& result) {
  CaseEndEvent event;
  event.name = result.descriptor.name;
  event.outcome = outcome_of(result.outcome.kind);
  if (result.outcome.kind == TestOutcome::Kind::FailedWithMessage) event.message = result.outcome.message;
  if (result.outcome.kind == TestOutcome::Kind::Ignored && result.descriptor.ignore_message) {
    event.message = *result.descriptor.ignore_message;
  }
  // An ignored case gets no duration, even when its result carries one.
  if (result.outcome.kind != TestOutcome::Kind::Ignored) event.duration = result.exec_time;
  event.output = result.captured_output;
  return event;
}

void ListenerReport::on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  guarded(listener_.get(), [&] { listener_->on_run_start(RunStartEvent{case_count, shuffle_seed}); });
}

void ListenerReport::on_case_start(const CaseDescriptor& descriptor) {
  guarded(listener_.get(), [&] { listener_->on_case_start(CaseStartEvent{descriptor.name}); });
}

void ListenerReport::on_case_result(const CompletedTest& result, const RunSummary&) {
  guarded(listener_.get(), [&] { listener_->on_case_end(case_end_event(result)); });
}

bool ListenerReport::on_run_finish(const RunSummary& summary) {
  // The fields are filled by position, so this order has to match the members of RunEndEvent. The
  // summary's total isn't passed on.
  const RunEndEvent event{summary.passed,   summary.failed,       summary.ignored,
                          summary.measured, summary.filtered_out, summary.exec_time};
  guarded(listener_.get(), [&] { listener_->on_run_end(event); });
  return true;
}

ListenerReports::ListenerReports(ReportFormatter& built_in, std::span<const ListenerFactory> factories)
    : built_in_(built_in) {
  // Leaves fan_out_ empty, which makes formatter() return the built-in report itself.
  if (factories.empty()) return;
  reports_.push_back(&built_in);
  for (ListenerFactory make : factories) {
    std::unique_ptr<Listener> listener;
    guarded(nullptr, [&] { listener = make(); });
    // A factory may return null to add no listener. If all of them do, the fan-out holds just the
    // built-in report.
    if (!listener) continue;
    listeners_.push_back(std::make_unique<ListenerReport>(std::move(listener)));
    reports_.push_back(listeners_.back().get());
  }
  // Comes last because the span points into reports_: a later push_back could move the elements
  // and would not be seen by the span.
  fan_out_.emplace(std::span<ReportFormatter* const>(reports_));
}

}  // namespace runner
