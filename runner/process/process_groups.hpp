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

// Ends what still runs in the process groups of `leaders`, children of this
// process that have ended and have not been reaped (so that no group's
// number can have been given to anyone else): SIGTERM to each group that
// still has a running member, SIGKILL to those that still have one after
// `grace`. Waits only while some member runs, as far as the system lets
// this process see; when it cannot tell, it waits the whole grace. Never
// reaps a leader.
void end_group_leftovers(const std::vector<int>& leaders, std::chrono::milliseconds grace);

// Whether some member of the process group led by `leader`, a child of this
// process that has not been reaped, still runs (a zombie does not); true
// when the system does not let this process tell.
bool group_runs(int leader);

// Sends SIGKILL to the process group led by `leader`. Async-signal-safe.
void kill_process_group_now(int leader) noexcept;

// Reaps the ended child `pid`.
void reap_child(int pid) noexcept;

}  // namespace runner
