#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "runner/process/cleanup_registry.hpp"

namespace runner {

// How a call run in a child process ended, and what the child wrote to its
// standard streams (the first kKeptErrorBytes of each; the counts count all).
struct ForkedCallEnd {
  enum class Kind {
    returned,     // the call returned; the child then exited with status 0
    threw,        // an exception escaped the call; the child exited with 101
    exited,       // the child exited with `value` during the call
    signalled,    // the child was ended by the signal `value` during the call
    timed_out,    // it still ran at the time limit and was killed
    not_started,  // no child: `why` says what failed
  };
  Kind kind = Kind::not_started;
  int value = 0;
  // Whether the call began in the child. A forked child always gets to it;
  // a re-run of the case may end (or be killed) before it does, and then
  // `kind` tells how the re-run ended.
  bool began = false;
  std::string standard_error;
  std::size_t error_bytes = 0;
  // Dropped by the checks, except to explain a re-run that never began the
  // call: the re-run's report is there.
  std::string standard_output;
  std::size_t output_bytes = 0;
  std::string why;
};

inline constexpr std::size_t kKeptErrorBytes = 64 * 1024;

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
