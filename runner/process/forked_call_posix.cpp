// Running a call in a forked child for the expected deaths.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "runner/process/child_call.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/forked_call.hpp"
#include "runner/support/os_error.hpp"

namespace runner {

namespace {

[[noreturn]] void run_in_child(void (*call)(void*), void* context, ChildPipes& pipes) noexcept {
  ::setpgid(0, 0);
  ::close(pipes.out[0]);
  ::close(pipes.err[0]);
  ::close(pipes.note[0]);
  ::dup2(pipes.out[1], STDOUT_FILENO);
  ::dup2(pipes.err[1], STDERR_FILENO);
  if (pipes.out[1] > STDERR_FILENO) ::close(pipes.out[1]);
  if (pipes.err[1] > STDERR_FILENO) ::close(pipes.err[1]);
  // The interrupt watch and the group keeper forget themselves in any
  // forked child, and the exit watch acts only in the process that made it.
  disarm_for_dying_call();
  run_call_and_end(call, context, pipes.note[1]);
}

}  // namespace

ForkedCallEnd run_forked_call(void (*call)(void*), void* context, std::chrono::milliseconds limit) {
  ChildPipes pipes;
  ForkedCallEnd end;
  if (!make_child_pipes(pipes, end.why)) return end;
  std::fflush(nullptr);
  CleanupRegistry& registry = process_cleanup();
  CleanupRegistration registration;
  pid_t pid = -1;
  int fork_error = 0;
  {
    CleanupRegistry::Hold hold(registry);
    pid = ::fork();
    if (pid < 0) fork_error = errno;
    if (pid == 0) run_in_child(call, context, pipes);
    if (pid > 0) {
      ::setpgid(pid, pid);
      try {
        registration = CleanupRegistration(registry, registry.add_process_group(hold, pid));
      } catch (const std::bad_alloc&) {
        // Without memory for the entry the child runs unregistered.
      }
    }
  }
  if (pid < 0) {
    end.why = "fork failed: " + describe_os_error(fork_error);
    close_child_pipes(pipes);
    return end;
  }
  return await_child_call(pid, pipes, registration, limit);
}

}  // namespace runner
