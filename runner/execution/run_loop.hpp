#pragma once

#include <chrono>
#include <variant>

#include "runner/case_descriptor.hpp"
#include "runner/result.hpp"
#include "runner/model/fatal.hpp"
#include "runner/support/os_error.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/execution/result_queue.hpp"
#include "runner/model/run_plan.hpp"

namespace runner {

// What stopped a run before on_run_finish: an output error (the log file
// could not be created, a report or log write failed) or a fatal failure.
using RunStop = std::variant<IoError, Fatal>;

// What a run came to: the success flag of on_run_finish, or what stopped it
// first; and whether it left case threads running (fail-fast, an output
// error or a refused thread abandoned them), in which case the process must
// end without waiting for them; and whether it selected every case of the
// table (no filter, no case skipped as ignored).
struct RunConclusion {
  Result<bool, RunStop> end = false;
  bool abandoned_cases = false;
  bool selected_every_case = false;
};

// Runs the selected cases of `table` as `plan` says, at most `plan.workers`
// at a time, and drives `formatter`. A case still running `warning_after`
// after it started gets one long-running warning (parallel runs only).
RunConclusion run_cases(const RunPlan& plan, CaseTable table, ReportFormatter& formatter,
                        std::chrono::steady_clock::duration warning_after = std::chrono::seconds(60));

}  // namespace runner
