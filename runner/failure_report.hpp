#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/source_position.hpp"

namespace runner {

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

}  // namespace runner
