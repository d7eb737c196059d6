#include "runner/run_loop.hpp"

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

#include "runner/execute.hpp"
#include "runner/run_summary.hpp"
#include "runner/selection.hpp"

namespace runner {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> abandoned_cases{false};

// Keeps the result queue of a run that abandoned running cases for the rest of
// the process: their threads may still deliver into it. Never destroyed, so
// nothing is torn down under them at exit either.
void keep_for_abandoned_cases(std::unique_ptr<ResultQueue> queue) {
  static auto* kept = new std::vector<std::unique_ptr<ResultQueue>>();
  kept->push_back(std::move(queue));
}

// One run's mutable state on the runner's thread: the summary and the
// formatter, and what it takes to hand a result to them.
class Run {
 public:
  explicit Run(ReportFormatter& formatter) : formatter_(formatter) {}

  RunSummary& summary() { return summary_; }

  // Reports and counts one result; true when fail-fast ends the run. The
  // result, with its captured output, is gone afterwards: the formatters
  // keep what their reports show.
  bool handle(CompletedTest completed, bool fail_fast) {
    formatter_.on_case_result(completed, summary_);
    record_result(summary_, completed);
    return fail_fast && completed.outcome.is_failing();
  }

 private:
  ReportFormatter& formatter_;
  RunSummary summary_;
};

// Runs `cases` one at a time; false when fail-fast stopped the run.
bool run_serially(const std::vector<SelectedCase>& cases, const RunOptions& options, ReportFormatter& formatter,
                  Run& run, ResultQueue& queue, bool fail_fast) {
  for (const SelectedCase& selected : cases) {
    formatter.on_case_start(selected.descriptor);
    std::unique_ptr<CaseThread> handle = start_case(selected, options, queue);
    // The case's thread delivers its result before its work ends, so once
    // the thread is joined the result is waiting: the runner waits once per
    // case, not for the result and then again for the thread.
    if (handle) handle->join();
    CompletedTest completed = join_case(std::move(handle), queue.pop());
    if (run.handle(std::move(completed), fail_fast)) return false;
  }
  return true;
}

struct Deadline {
  std::size_t id;
  const CaseDescriptor* descriptor;
  Clock::time_point at;
};

// Keeps up to `workers` cases in flight and handles results as they arrive;
// false when fail-fast stopped the run (running cases are then abandoned).
bool run_in_parallel(const std::vector<SelectedCase>& cases, const RunOptions& options,
                     ReportFormatter& formatter, Run& run, ResultQueue& queue, std::size_t workers,
                     Clock::duration warning_after, bool& abandoned) {
  std::unordered_map<std::size_t, std::unique_ptr<CaseThread>> running;
  std::deque<Deadline> deadlines;
  std::size_t next = 0;

  auto abandon = [&] {
    // Cases still running are neither waited for nor reported; their
    // threads may still deliver into the queue, which therefore stays alive.
    // Dropping a handle detaches its thread.
    for (auto& entry : running) {
      if (entry.second) abandoned = abandoned_cases = true;
    }
    running.clear();
  };

  try {
    while (next < cases.size() || !running.empty()) {
      while (running.size() < workers && next < cases.size()) {
        const SelectedCase& selected = cases[next++];
        Clock::time_point deadline = Clock::now() + warning_after;
        formatter.on_case_start(selected.descriptor);
        running[selected.id] = start_case(selected, options, queue);
        deadlines.push_back({selected.id, &selected.descriptor, deadline});
      }

      std::optional<CompletedTest> result;
      while (!result) {
        result = deadlines.empty() ? std::optional(queue.pop()) : queue.pop_until(deadlines.front().at);
        Clock::time_point now = Clock::now();
        while (!deadlines.empty() && deadlines.front().at <= now) {
          if (running.contains(deadlines.front().id)) formatter.on_case_timeout(*deadlines.front().descriptor);
          deadlines.pop_front();
        }
      }

      auto found = running.find(result->id);
      std::unique_ptr<CaseThread> handle = std::move(found->second);
      running.erase(found);
      CompletedTest completed = join_case(std::move(handle), std::move(*result));
      if (run.handle(std::move(completed), options.fail_fast)) {
        abandon();
        return false;
      }
    }
  } catch (...) {
    abandon();
    throw;
  }
  return true;
}

}  // namespace

bool run_abandoned_cases() { return abandoned_cases; }

bool run_cases(const RunOptions& options, CaseTable table, ReportFormatter& formatter, std::size_t workers,
               Clock::duration warning_after) {
  Run run(formatter);
  const Clock::time_point started = Clock::now();
  PreparedRun prepared = prepare_run(options, table);
  RunSummary& summary = run.summary();
  summary.filtered_out = prepared.filtered_out;
  summary.total = prepared.cases.size() + prepared.benchmarks.size();
  formatter.on_run_start(summary.total, prepared.shuffle_seed);

  // Case threads may outlive an abandoned run and still deliver; the queue
  // is then left to the process's end rather than destroyed under them.
  auto queue = std::make_unique<ResultQueue>();
  bool completed = false;
  bool abandoned = false;
  try {
    completed = workers <= 1 ? run_serially(prepared.cases, options, formatter, run, *queue, options.fail_fast)
                             : run_in_parallel(prepared.cases, options, formatter, run, *queue, workers,
                                               warning_after, abandoned);
    if (completed && options.bench_mode) run_serially(prepared.benchmarks, options, formatter, run, *queue, false);
  } catch (...) {
    if (abandoned) keep_for_abandoned_cases(std::move(queue));
    throw;
  }
  if (abandoned) keep_for_abandoned_cases(std::move(queue));

  summary.exec_time = Clock::now() - started;
  return formatter.on_run_finish(summary);
}

}  // namespace runner
