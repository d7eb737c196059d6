#include "runner/execution/execute.hpp"

#include <cerrno>
#include <chrono>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "runner/bencher.hpp"
#include "runner/streams/capture.hpp"
#include "runner/process/case_scope.hpp"
#include "runner/threads/case_thread.hpp"
#include "runner/process/current_case.hpp"
#include "runner/execution/decide_outcome.hpp"
#include "runner/model/fatal.hpp"
#include "runner/process/fatal_error.hpp"
#include "runner/diagnostics/failure_report.hpp"
#include "runner/support/os_error.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/process/running_cases.hpp"
#include "runner/threads/stack_size.hpp"
#include "runner/threads/thread_name.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

// What a case body needs of the run's settings; copied into each case thread.
struct CaseSettings {
  bool capture = true;
  bool measure_benchmark = false;
  std::optional<TimeLimits> time_limits;
};

// How the call of a case's entry ended: the failure it raised, if any, a
// benchmark's measurement when it was measured, and the reason it gave when
// it skipped itself.
struct EntryResult {
  std::optional<RaisedFailure> failure;
  std::optional<BenchSamples> samples;
  std::optional<std::string> skip_reason;
};

std::uint32_t clamp_to_u32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Where a failure without a position of its own is reported: the case's
// declaration, when the table knows its file.
std::optional<SourcePosition> declaration_position(const CaseDescriptor& descriptor) {
  if (descriptor.source_path.empty()) return std::nullopt;
  return SourcePosition{descriptor.source_path, clamp_to_u32(descriptor.start_line),
                        clamp_to_u32(descriptor.start_col)};
}

// Writes the failure report to this thread's standard error, which is the
// case's capture buffer while it captures. The message is written as it is,
// never copied into the report: it may hold a whole stream of a program's.
void report_failure(const RaisedReport& report) {
  const FailureReportFrame frame = failure_report_frame(current_thread_name(), current_thread_id(), report.position,
                                                        next_report_ending(), report.frames);
  std::cerr.write(frame.head.data(), static_cast<std::streamsize>(frame.head.size()));
  std::cerr.write(report.message.data(), static_cast<std::streamsize>(report.message.size()));
  std::cerr.write(frame.tail.data(), static_cast<std::streamsize>(frame.tail.size()));
  std::cerr.flush();
}

EntryResult call_entry(const CaseDescriptor& descriptor, bool measure_benchmark) {
  EntryResult result;
  // The record of this case's failed checks, from the start of its body to
  // the report of how it ended.
  FailureRecord failures;
  std::optional<RaisedReport> raised;
  try {
    const auto has_body = [](auto call) {
      if (call == nullptr) throw std::logic_error("the test has no body");
    };
    descriptor.entry.visit(
        [&](PlainBody body) {
          has_body(body.call);
          body.call();
        },
        [&](PlainBodyWith body) {
          has_body(body.call);
          body.call(body.context);
        },
        [&](BenchmarkBody body) {
          has_body(body.call);
          Bencher bencher(measure_benchmark ? Bencher::Mode::Measure : Bencher::Mode::SingleShot);
          body.call(bencher);
          if (measure_benchmark) result.samples = bencher.samples().value_or(BenchSamples{});
        });
  } catch (...) {
    raised = failures.raised_failure(declaration_position(descriptor));
  }
  if (std::optional<RaisedReport> report = failures.settle(std::move(raised))) {
    report_failure(*report);
    result.failure = std::move(report->failure);
  }
  result.skip_reason = failures.skip_reason();
  return result;
}

CompletedTest run_case_body(const SelectedCase& selected, const CaseSettings& settings) {
  const CaseDescriptor& descriptor = selected.descriptor;
  CaptureBuffer buffer;
  EntryResult entry;
  std::optional<Duration> exec_time;
  {
    std::optional<ScopedCapture> capturing;
    if (settings.capture) capturing.emplace(buffer);
    // What the case's tools left running ends with the case, after its body
    // and outside the time counted for it.
    CaseScope scope;
    const CurrentCaseName naming(descriptor.name);
    std::optional<std::chrono::steady_clock::time_point> start;
    if (settings.time_limits) start = std::chrono::steady_clock::now();
    entry = call_entry(descriptor, settings.measure_benchmark);
    if (start) exec_time = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - *start);
    scope.finish();
  }
  TestOutcome outcome =
      entry.samples && !entry.failure && !entry.skip_reason
          ? TestOutcome::measured(*entry.samples)
          : decide_outcome(descriptor, entry.failure, settings.time_limits, exec_time, entry.skip_reason);
  // A case that skipped itself is reported as a declared ignored one is:
  // without a time, and its output dropped.
  const bool skipped = outcome.skipped_at_run_time;
  return CompletedTest{selected.id, descriptor, std::move(outcome), skipped ? std::nullopt : exec_time,
                       settings.capture && !skipped ? buffer.take() : std::string()};
}

// Runs the case and hands its result to the sink. Should the runner's own
// work around the case fail (memory exhausted, a lock refused), no result
// could be delivered and the run would wait for ever, so that ends the
// process instead.
void run_and_deliver(const SelectedCase& selected, const CaseSettings& settings, ResultQueue& sink) {
  std::optional<CompletedTest> completed;
  try {
    completed = run_case_body(selected, settings);
  } catch (...) {
    fatal_error(concat(
        {"failed to run test ", selected.descriptor.name, ": ", describe_current_failure(std::nullopt).message}));
  }
  running_cases().remove(selected.id);
  sink.push(std::move(*completed));
}

bool is_ignored(const SelectedCase& selected, const RunOptions& options) {
  const CaseDescriptor& descriptor = selected.descriptor;
  bool benchmark_run = options.bench_mode && descriptor.entry.kind() == CaseEntry::Kind::Benchmark;
  return descriptor.ignore || (!options.cases_enabled && !benchmark_run);
}

}  // namespace

std::unique_ptr<CaseThread> start_case_with(const ThreadSpawner& spawner, const SelectedCase& selected,
                                            const RunOptions& options, ResultQueue& sink) {
  if (is_ignored(selected, options)) {
    sink.push(CompletedTest{selected.id, selected.descriptor, TestOutcome::ignored(), std::nullopt, {}});
    return nullptr;
  }
  CaseSettings settings{!options.no_capture,
                        options.bench_mode && selected.descriptor.entry.kind() == CaseEntry::Kind::Benchmark,
                        options.time_limits};
  // Installed by the runner's thread before the first capturing case starts,
  // so that no case is writing to the standard streams while they change.
  if (settings.capture) install_output_capture();

  // Recorded before the thread exists, so that a case that ends the process
  // finds every case that was started among the running ones.
  running_cases().add(selected.id, selected.descriptor.name);
  auto work = [selected, settings, &sink] {
    run_and_deliver(selected, settings, sink);
  };
  SpawnResult spawned = spawner(std::string(selected.descriptor.name), case_stack_size(), work);
  if (spawned.thread) return std::move(spawned.thread);
  if (spawned.error == EAGAIN) {
    work();
    return nullptr;
  }
  running_cases().remove(selected.id);
  throw ThreadRefused{Fatal{concat({"failed to spawn thread to run test: ", describe_os_error(spawned.error)})}};
}

std::unique_ptr<CaseThread> start_case(const SelectedCase& selected, const RunOptions& options, ResultQueue& sink) {
  return start_case_with(spawn_case_thread, selected, options, sink);
}

CompletedTest join_case(std::unique_ptr<CaseThread> handle, CompletedTest completed) {
  if (!handle) return completed;
  handle->join();
  if (handle->raised_failure() && completed.outcome.kind == TestOutcome::Kind::Passed) {
    completed.outcome = TestOutcome::failed_with_message("panicked after reporting success");
  }
  return completed;
}

}  // namespace runner
