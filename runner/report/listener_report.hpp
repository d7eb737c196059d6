#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runner/listener.hpp"
#include "runner/report/report_fanout.hpp"
#include "runner/report/report_formatter.hpp"

namespace runner {

// A user's listener as one report of the run: each operation becomes the
// listener's event (a long-running warning none). Whatever the listener
// throws becomes IoError::listener_failed, naming the listener's type and
// what it threw. Its success flag is always true: a listener cannot fail a
// run that its cases passed.
class ListenerReport final : public ReportFormatter {
 public:
  explicit ListenerReport(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}

  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  void on_case_start(const CaseDescriptor& descriptor) override;
  void on_case_timeout(const CaseDescriptor&) override {}
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override;

 private:
  std::unique_ptr<Listener> listener_;
};

// The view of a finished case that a listener receives; refers to `result`.
CaseEndEvent case_end_event(const CompletedTest& result);

// The built-in reports of a run followed by a listener of each of
// `factories`, made here (a factory that throws throws IoError, as a
// listener's event does). With no factory, the built-in reports alone.
class ListenerReports {
 public:
  ListenerReports(ReportFormatter& built_in, std::span<const ListenerFactory> factories);
  ListenerReports(const ListenerReports&) = delete;  // the fan-out refers to its own list
  ListenerReports& operator=(const ListenerReports&) = delete;
  ReportFormatter& formatter() { return fan_out_ ? *fan_out_ : built_in_; }

 private:
  ReportFormatter& built_in_;
  std::vector<std::unique_ptr<ListenerReport>> listeners_;
  std::vector<ReportFormatter*> reports_;
  std::optional<ReportFanOut> fan_out_;
};

}  // namespace runner
