#pragma once

#include <chrono>
#include <string>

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

// Runs `call(context)` in a child forked from this process, in a process
// group of its own registered with the process's clean-up, and waits for it
// at most `limit` (then kills its group). The child disarms what would act
// for this process (the terminate watch, the clean-up registry, the owned
// folders, the stack guards' reports; the exit and interrupt watches and the
// group keeper stand down in a forked child by themselves), stops the calling
// thread's capture, sends its standard output to a pipe that is drained and
// its standard error to one that is kept, and ends with _exit.
ForkedCallEnd run_forked_call(void (*call)(void*), void* context, std::chrono::milliseconds limit);

}  // namespace runner
