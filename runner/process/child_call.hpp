#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "runner/process/cleanup_registry.hpp"
#include "runner/process/forked_call.hpp"

namespace runner {

// The three pipes between a process and the child that runs an expected
// death's callable: its standard output, its standard error and its notes
// (the callable began, then returned or threw). All ends close on exec.
struct ChildPipes {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int note[2] = {-1, -1};
};

// Makes the pipes; on failure closes what was made and gives the reason.
bool make_child_pipes(ChildPipes& pipes, std::string& why);

// Closes every end still open.
void close_child_pipes(ChildPipes& pipes) noexcept;

// In the dying child: nothing that acts for a run (the clean-up registry,
// the owned folders, the terminate watch, the stack guards' reports, the
// current capture, the leak checker) acts any more, and an exit() ends the
// process at once with its status.
void disarm_for_dying_call() noexcept;

// In the dying child: notes on `note` that the callable begins, runs it, and
// ends the process: status 0 with a note when it returned, status 101 with a
// note and the exception's description on standard error when one escaped.
[[noreturn]] void run_call_and_end(void (*call)(void*), void* context, int note) noexcept;

// In the parent, once child `pid` (the leader of its own process group,
// registered as `registration`) runs: closes the child's ends, reads its
// streams, waits for it at most `limit` (then kills its group), reaps it and
// tells how it ended.
ForkedCallEnd await_child_call(pid_t pid, ChildPipes& pipes, CleanupRegistration& registration,
                               std::chrono::milliseconds limit);

}  // namespace runner
