#include "runner/execution/run_loop.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "runner/execution/execute.hpp"
#include "runner/model/run_summary.hpp"
#include "runner/selection/selection.hpp"

namespace runner {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the result queue of a run that abandoned running cases for the rest of
// the process: their threads may still deliver into it. Never destroyed, so
// nothing is torn down under them at exit either: the kept queues form a
// chain from the last one kept.
void keep_for_abandoned_cases(std::unique_ptr<ResultQueue> queue) {
  struct Kept {
    std::unique_ptr<ResultQueue> queue;
    const Kept* earlier;
  };
  static const Kept* last = nullptr;
  last = new Kept{std::move(queue), last};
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

// What the serial and the parallel loop share: the plan, the formatter, the
// run's state, the queue the cases deliver into, and the long-running
// warning's delay. `abandoned` turns true when cases are left running.
struct RunContext {
  const RunPlan& plan;
  ReportFormatter& formatter;
  Run& run;
  ResultQueue& queue;
  Clock::duration warning_after;
  bool abandoned = false;
};

// Runs `cases` one at a time; false when fail-fast stopped the run.
bool run_serially(const std::vector<SelectedCase>& cases, RunContext& context, bool fail_fast) {
  for (const SelectedCase& selected : cases) {
    context.formatter.on_case_start(selected.descriptor);
    std::unique_ptr<CaseThread> handle = start_case(selected, context.plan.options, context.queue);
    // The case's thread delivers its result before its work ends, so once
    // the thread is joined the result is waiting: the runner waits once per
    // case, not for the result and then again for the thread.
    if (handle) handle->join();
    CompletedTest completed = join_case(std::move(handle), context.queue.pop());
    if (context.run.handle(std::move(completed), fail_fast)) return false;
  }
  return true;
}

// The cases started and not yet handled, by selection id, each with its
// thread (none for a case that ran on the runner's thread or was not run)
// and the time its long-running warning is due.
class InFlight {
 public:
  explicit InFlight(const std::vector<SelectedCase>& cases) {
    for (const SelectedCase& selected : cases) slot_count_ = std::max(slot_count_, selected.id + 1);
    slots_ = std::make_unique<Slot[]>(slot_count_);
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool contains(std::size_t id) const { return slots_[id].flying; }
  Clock::time_point warning_at(std::size_t id) const { return slots_[id].warning_at; }

  void add(std::size_t id, std::unique_ptr<CaseThread> thread, Clock::time_point warning_at) {
    slots_[id] = Slot{std::move(thread), warning_at, true};
    ++count_;
  }

  // The warning time stays: the loop passes it in start order, handled or not.
  std::unique_ptr<CaseThread> take(std::size_t id) {
    slots_[id].flying = false;
    --count_;
    return std::move(slots_[id].thread);
  }

  // Drops every case still in flight, which detaches its thread; true when
  // any of them had a thread still running.
  bool drop_all() {
    bool threads_left = false;
    for (std::size_t id = 0; id < slot_count_; ++id) {
      Slot& slot = slots_[id];
      if (slot.flying && slot.thread) threads_left = true;
      slot.flying = false;
      slot.thread.reset();
    }
    count_ = 0;
    return threads_left;
  }

 private:
  struct Slot {
    std::unique_ptr<CaseThread> thread;
    Clock::time_point warning_at;
    bool flying = false;
  };

  std::unique_ptr<Slot[]> slots_;
  std::size_t slot_count_ = 0;
  std::size_t count_ = 0;
};

// Keeps up to `plan.workers` cases in flight and handles results as they
// arrive; false when fail-fast stopped the run (running cases are then
// abandoned).
bool run_in_parallel(const std::vector<SelectedCase>& cases, RunContext& context) {
  const RunOptions& options = context.plan.options;
  ReportFormatter& formatter = context.formatter;
  ResultQueue& queue = context.queue;
  InFlight running(cases);
  // The warnings are due in start order, which is the order of `cases`: each
  // is its case's start plus the same delay. cases[next_warning] is the next
  // started case whose warning time has not passed.
  std::size_t next_warning = 0;
  std::size_t next = 0;

  auto abandon = [&] {
    // Cases still running are neither waited for nor reported; their
    // threads may still deliver into the queue, which therefore stays alive.
    if (running.drop_all()) context.abandoned = true;
  };

  try {
    while (next < cases.size() || !running.empty()) {
      while (running.size() < context.plan.workers && next < cases.size()) {
        const SelectedCase& selected = cases[next++];
        Clock::time_point warning_at = Clock::now() + context.warning_after;
        formatter.on_case_start(selected.descriptor);
        running.add(selected.id, start_case(selected, options, queue), warning_at);
      }

      std::optional<CompletedTest> result;
      while (!result) {
        result = next_warning == next ? std::optional(queue.pop())
                                      : queue.pop_until(running.warning_at(cases[next_warning].id));
        Clock::time_point now = Clock::now();
        while (next_warning < next && running.warning_at(cases[next_warning].id) <= now) {
          const SelectedCase& due = cases[next_warning++];
          if (running.contains(due.id)) formatter.on_case_timeout(due.descriptor);
        }
      }

      CompletedTest completed = join_case(running.take(result->id), std::move(*result));
      if (context.run.handle(std::move(completed), options.fail_fast)) {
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

// The run from selection to on_run_finish; throws IoError on an output
// error and ThreadRefused when a case's thread is refused. `result.abandoned_cases` is set also when it throws.
Result<bool, RunStop> run_to_end(const RunPlan& plan, CaseTable table, ReportFormatter& formatter,
                                 Clock::duration warning_after, RunConclusion& result) {
  const RunOptions& options = plan.options;
  Run run(formatter);
  const Clock::time_point started = Clock::now();
  Result<PreparedRun, Fatal> preparing = prepare_run(options, table);
  if (!preparing) return failed(std::move(preparing).error());
  PreparedRun& prepared = *preparing;
  RunSummary& summary = run.summary();
  summary.filtered_out = prepared.filtered_out;
  summary.total = prepared.cases.size() + prepared.benchmarks.size();
  formatter.on_run_start(summary.total, prepared.shuffle_seed);

  // Case threads may outlive an abandoned run and still deliver; the queue
  // is then left to the process's end rather than destroyed under them.
  auto queue = std::make_unique<ResultQueue>();
  RunContext context{plan, formatter, run, *queue, warning_after};
  auto keep_queue_if_abandoned = [&] {
    result.abandoned_cases = context.abandoned;
    if (context.abandoned) keep_for_abandoned_cases(std::move(queue));
  };
  bool completed = false;
  try {
    completed = plan.parallel() ? run_in_parallel(prepared.cases, context)
                                : run_serially(prepared.cases, context, options.fail_fast);
    if (completed && options.bench_mode) run_serially(prepared.benchmarks, context, false);
  } catch (...) {
    keep_queue_if_abandoned();
    throw;
  }
  keep_queue_if_abandoned();

  summary.exec_time = Clock::now() - started;
  result.selected_every_case = summary.filtered_out == 0 && summary.ignored == 0;
  return formatter.on_run_finish(summary);
}

}  // namespace

RunConclusion run_cases(const RunPlan& plan, CaseTable table, ReportFormatter& formatter,
                        Clock::duration warning_after) {
  RunConclusion result;
  try {
    result.end = run_to_end(plan, table, formatter, warning_after, result);
  } catch (const IoError& error) {
    result.end = failed(error);
  } catch (ThreadRefused& refused) {
    result.end = failed(std::move(refused.fatal));
  }
  return result;
}

}  // namespace runner
