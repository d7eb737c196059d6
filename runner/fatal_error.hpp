#pragma once

#include <string_view>

namespace runner {

// The exit status of a run with a failed case and of every failure of the
// runner itself.
inline constexpr int kFailureStatus = 101;

// Ends the process because the runner itself cannot go on: writes a failure
// report for the calling thread that holds `message` to standard error, runs
// the process's clean-up (process_cleanup) and exits with status 101.
// Standard output is flushed first. The caller must hold no clean-up Hold.
[[noreturn]] void fatal_error(std::string_view message);

}  // namespace runner
