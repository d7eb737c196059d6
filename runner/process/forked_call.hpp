#pragma once

#include <chrono>

#include "runner/process/child_call.hpp"

namespace runner {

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
