#pragma once

#include <chrono>
#include <vector>

namespace runner {

// Ends the process groups led by `leaders`, children of this process that
// have not been reaped: sends SIGTERM to each group, waits until every
// leader has ended or `grace` has passed, then sends SIGKILL to each group,
// which ends whatever of it still runs (a leader that ignored SIGTERM, or a
// process that outlived its leader), and again waits as long at most for
// the leaders to end. Never reaps a leader: its owner does.
void end_process_groups(const std::vector<int>& leaders, std::chrono::milliseconds grace);

}  // namespace runner
