// Running a call in a forked child for the expected deaths: the child's
// disarming and ending, and the parent's reading and waiting.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>

#include "runner/diagnostics/raised.hpp"
#include "runner/model/exit_status.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/forked_call.hpp"
#include "runner/process/interrupt_watch.hpp"
#include "runner/process/owned_folders.hpp"
#include "runner/process/termination_watch.hpp"
#include "runner/streams/capture.hpp"
#include "runner/support/os_error.hpp"
#include "runner/threads/stack_guard.hpp"

// The leak checker's switch, where a leak checker is linked in.
extern "C" void __lsan_disable() __attribute__((weak));

namespace runner {

namespace {

// What the child writes on its note pipe before it ends by itself.
constexpr char kCallReturned = 'r';
constexpr char kCallThrew = 'x';

void write_all_to(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

#if defined(__GLIBC__)
// Registered in the child, so it runs before every exit handler registered
// earlier (the parent's): an exit() in the call ends the child at once with
// its status, before static destructors and the leak checker's exit check,
// which would judge the parent's memory in a process without its threads.
void end_forked_child_at_exit(int status, void*) { ::_exit(status); }
#endif

// In the child: nothing that acts for the parent may act here. The interrupt
// watch and the group keeper forget themselves in any forked child, and the
// exit watch acts only in the process that made it.
void disarm_forked_child() noexcept {
  ::setpgid(0, 0);
  process_cleanup().disown();
  disown_owned_folders();
  disarm_termination_watch_in_child();
  // A fault or abort is the child's expected end, not the case's: the
  // stack guard adds no report of it, and passes it on as before.
  note_process_end_reported();
  // What the call writes goes to the child's own streams, not into the
  // copy of the case's capture.
  stop_current_capture();
  if (__lsan_disable != nullptr) __lsan_disable();
#if defined(__GLIBC__)
  ::on_exit(end_forked_child_at_exit, nullptr);
#endif
}

[[noreturn]] void run_in_child(void (*call)(void*), void* context, int out, int err, int note) noexcept {
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  if (out != STDOUT_FILENO && out != STDERR_FILENO) ::close(out);
  if (err != STDOUT_FILENO && err != STDERR_FILENO) ::close(err);
  disarm_forked_child();
  char end = kCallReturned;
  try {
    call(context);
  } catch (...) {
    end = kCallThrew;
    try {
      const RaisedReport report = describe_current_failure(std::nullopt);
      write_all_to(STDERR_FILENO, "error: an exception escaped the callable: ");
      write_all_to(STDERR_FILENO, report.message);
      write_all_to(STDERR_FILENO, "\n");
    } catch (...) {
    }
  }
  write_all_to(note, std::string_view(&end, 1));
  ::_exit(end == kCallReturned ? 0 : kFailureStatus);
}

long long now_milliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// A pipe whose ends close on exec; false (errno set) when none could be made.
bool make_child_pipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

void close_end(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads what is ready on `fd` into `kept` (up to the bound, counting the
// rest in `total`); closes it at its end.
void drain_child_stream(int& fd, std::string* kept, std::size_t* total) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    close_end(fd);
    return;
  }
  const auto size = static_cast<std::size_t>(got);
  if (kept != nullptr) {
    *total += size;
    if (kept->size() < kKeptErrorBytes) kept->append(buffer, std::min(size, kKeptErrorBytes - kept->size()));
  }
}

}  // namespace

ForkedCallEnd run_forked_call(void (*call)(void*), void* context, std::chrono::milliseconds limit) {
  ForkedCallEnd end;
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int note[2] = {-1, -1};
  if (!make_child_pipe(out) || !make_child_pipe(err) || !make_child_pipe(note)) {
    end.why = "no pipe: " + describe_os_error(errno);
    for (int* ends : {out, err, note}) {
      close_end(ends[0]);
      close_end(ends[1]);
    }
    return end;
  }
  std::fflush(nullptr);
  CleanupRegistry& registry = process_cleanup();
  CleanupRegistration registration;
  pid_t pid = -1;
  {
    CleanupRegistry::Hold hold(registry);
    pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      ::close(err[0]);
      ::close(note[0]);
      run_in_child(call, context, out[1], err[1], note[1]);
    }
    if (pid > 0) {
      ::setpgid(pid, pid);
      try {
        registration = CleanupRegistration(registry, registry.add_process_group(hold, pid));
      } catch (const std::bad_alloc&) {
        // Without memory for the entry the child runs unregistered.
      }
    }
  }
  const int fork_error = errno;
  close_end(out[1]);
  close_end(err[1]);
  close_end(note[1]);
  if (pid < 0) {
    end.why = "fork failed: " + describe_os_error(fork_error);
    close_end(out[0]);
    close_end(err[0]);
    close_end(note[0]);
    return end;
  }

  std::string note_bytes;
  std::size_t note_total = 0;
  const long long deadline = now_milliseconds() + limit.count();
  bool timed_out = false;
  siginfo_t ended{};
  {
    // An interrupt of the run is taken at once by another thread while this
    // one waits for a child that may run until it is killed.
    const EndingSignalsHeldBack held_back;
    // The streams until both end, then the child itself.
    while (out[0] >= 0 || err[0] >= 0 || note[0] >= 0) {
      const long long left = deadline - now_milliseconds();
      if (left <= 0) {
        timed_out = true;
        break;
      }
      pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {note[0], POLLIN, 0}};
      const int ready = ::poll(fds, 3, static_cast<int>(std::min(left, 100LL)));
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      if (fds[0].revents != 0) drain_child_stream(out[0], nullptr, nullptr);
      if (fds[1].revents != 0) drain_child_stream(err[0], &end.standard_error, &end.error_bytes);
      if (fds[2].revents != 0) drain_child_stream(note[0], &note_bytes, &note_total);
    }
    for (;;) {
      ended.si_pid = 0;
      const int waited = ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT);
      if (waited == 0 && ended.si_pid == pid) break;
      if (waited != 0 && errno != EINTR) break;
      if (timed_out || now_milliseconds() >= deadline) {
        timed_out = true;
        ::kill(-pid, SIGKILL);
        while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        break;
      }
      const timespec pause{0, 2'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  // What the child left in its group (a program it started) ends with it.
  if (!timed_out) ::kill(-pid, SIGKILL);
  registration.retire_process_group([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  close_end(out[0]);
  close_end(err[0]);
  close_end(note[0]);

  if (timed_out) {
    end.kind = ForkedCallEnd::Kind::timed_out;
  } else if (ended.si_code == CLD_EXITED) {
    end.value = ended.si_status;
    if (note_bytes == std::string_view(&kCallReturned, 1)) {
      end.kind = ForkedCallEnd::Kind::returned;
    } else if (note_bytes == std::string_view(&kCallThrew, 1)) {
      end.kind = ForkedCallEnd::Kind::threw;
    } else {
      end.kind = ForkedCallEnd::Kind::exited;
    }
  } else {
    end.kind = ForkedCallEnd::Kind::signalled;
    end.value = ended.si_status;
  }
  return end;
}

}  // namespace runner
