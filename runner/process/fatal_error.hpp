#pragma once

#include <string_view>

#include "runner/model/exit_status.hpp"

namespace runner {

// Ends the process because the runner itself cannot go on: writes a failure
// report for the calling thread that holds `message` to standard error, runs
// the process's clean-up (process_cleanup) and exits with status 101.
// Standard output is flushed first. The caller must hold no clean-up Hold.
[[noreturn]] void fatal_error(std::string_view message);

}  // namespace runner
