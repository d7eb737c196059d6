#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/support/environment.hpp"
#include "runner/source_position.hpp"

namespace runner {

// How a failure report ends: with the frames while backtraces are on, else,
// for the first report of the process only, with a note on enabling them.
struct ReportEnding {
  bool backtraces = false;
  bool first_report = false;
};

// The report written when a thread fails: a line break, the line
// "thread '<name>' (<id>) failed at <file>:<line>:<column>:" (without the
// position when there is none), the message, a line break, and the ending.
// With backtraces on and no `frames`, the calling thread's stack is shown.
// Depends on its arguments only.
std::string failure_report(std::string_view thread_name, std::uint64_t thread_id,
                           const std::optional<SourcePosition>& position, std::string_view message, ReportEnding ending,
                           const std::vector<void*>& frames = {});

// A failure report without its message: what comes before it (the line
// break and the "thread ..." line) and what follows it (a line break and the
// ending). A report whose message is very large is written in three pieces,
// so that the message is never copied whole.
struct FailureReportFrame {
  std::string head;
  std::string tail;
};
FailureReportFrame failure_report_frame(std::string_view thread_name, std::uint64_t thread_id,
                                        const std::optional<SourcePosition>& position, ReportEnding ending,
                                        const std::vector<void*>& frames = {});

// Claims the first failure report of the process: true for exactly one call
// in the process's life, whichever thread makes it.
bool claim_first_report();

// The ending of a report about to be written: backtraces as BACKTRACE in
// `environment` says, and the claim of the process's first report (every
// report claims it, with backtraces on or off).
ReportEnding next_report_ending(const Environment& environment = Environment::process());

// The operating system's identifier of the calling thread.
std::uint64_t current_thread_id();

}  // namespace runner
