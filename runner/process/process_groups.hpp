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
// `grace`. A running member is seen as a running child of this process in
// the group, which every member is, or descends from, once this process
// adopts orphaned descendants (adopt_orphaned_descendants); the cost does
// not grow with what else runs on the machine. Waits only while some member
// runs. Never reaps a leader. Nothing at all for no leaders.
void end_group_leftovers(const std::vector<int>& leaders, std::chrono::milliseconds grace);

// Whether some member of the process group led by `leader`, a child of this
// process that has not been reaped, still runs (a zombie does not). One
// system call, whatever else runs on the machine.
bool group_runs(int leader);

// Sends SIGKILL to the process group led by `leader`. Async-signal-safe.
void kill_process_group_now(int leader) noexcept;

// Reaps the ended child `pid`.
void reap_child(int pid) noexcept;

// Reaps the ended child `leader` and the members of its process group that
// have ended and are this process's children (adopted orphans).
void reap_group(int leader) noexcept;

// Makes this process the one that orphaned descendants are given to (the
// programs' background processes whose parent ended), so that what a tool
// leaves in its group stays visible to end_group_leftovers; starts the
// group keeper first. Once per process; call it before starting the first
// program.
void adopt_orphaned_descendants() noexcept;

}  // namespace runner
