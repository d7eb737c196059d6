#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/case_failure.hpp"

namespace runner {

// Whether failure reports carry a backtrace, from the BACKTRACE variable:
// unset or "0" means off.
bool backtraces_enabled();

// Return addresses of the calling thread's stack, innermost first.
std::vector<void*> capture_backtrace();

// The report written when a thread fails: a line break, the line
// "thread '<name>' (<id>) failed at <file>:<line>:<column>:" (without the
// position when there is none), the message, and a line break. While
// backtraces are off, the first report of the whole process ends with a note
// on enabling them; when they are on, it ends with the frames of `frames`.
// Each call counts as a report for the first-report rule.
std::string failure_report(std::string_view thread_name, std::uint64_t thread_id,
                           const std::optional<SourcePosition>& position, std::string_view message,
                           const std::vector<void*>& frames = {});

// The operating system's identifier of the calling thread.
std::uint64_t current_thread_id();

// Ends the process because the runner itself cannot go on: writes a failure
// report for the calling thread that holds `message` to standard error and
// exits with status 101. Standard output is flushed first.
[[noreturn]] void fatal_error(std::string_view message);

}  // namespace runner
