#pragma once

#include <chrono>

#include "runner/case_descriptor.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/result_queue.hpp"
#include "runner/run_options.hpp"

namespace runner {

// Runs the selected cases of `table`, at most `workers` at a time, and drives
// `formatter` (which may stand for several reports, the log file among them).
// Returns the success flag of on_run_finish; throws IoError when a report
// write fails. A case still running `warning_after` after it started gets one
// long-running warning (parallel runs only).
bool run_cases(const RunOptions& options, CaseTable table, ReportFormatter& formatter, std::size_t workers,
               std::chrono::steady_clock::duration warning_after = std::chrono::seconds(60));

// Whether a run left case threads running (fail-fast or an output error
// abandoned them); the process must then end without waiting for them.
bool run_abandoned_cases();

}  // namespace runner
