#pragma once

namespace runner {

// The process groups of the programs this process started, known to a small
// keeper process that outlives it: when this process ends, however it ends
// (SIGKILL included), the keeper sends SIGKILL to every group it was told of
// and not told to forget, then ends too. The keeper is no child of this
// process, holds none of its descriptors but its socket, and ignores the
// signals that end a job, so that only the end of this process ends it.
// Without a keeper (not started, or it could not be) the calls that tell it
// do nothing. Safe to call from many threads; a caller tells the keeper to
// forget a group before its leader is reaped, so that it never signals a
// number that has been given to someone else.

// Starts the keeper; later calls do nothing.
void start_group_keeper() noexcept;

void keeper_watch_group(int leader) noexcept;
void keeper_forget_group(int leader) noexcept;

}  // namespace runner
