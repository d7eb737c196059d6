// What both kinds of expected death share: the dying child's disarming and
// ending, and the parent's reading, waiting and judging of the child's end.
#include "runner/process/child_call.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "runner/diagnostics/raised.hpp"
#include "runner/model/exit_status.hpp"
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

// What the child writes on its note pipe: the callable began, then how it
// ended when it ended by itself.
constexpr char kCallBegan = 'b';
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
// earlier: an exit() in the call ends the child at once with its status,
// before static destructors and the leak checker's exit check, which would
// judge memory the child took over half-used.
void end_dying_child_at_exit(int status, void*) { ::_exit(status); }
#endif

long long now_milliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void close_end(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads what is ready on `fd` into `kept` (up to the bound, counting all in
// `total`); closes it at its end.
void drain_child_stream(int& fd, std::string& kept, std::size_t& total) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    close_end(fd);
    return;
  }
  const auto size = static_cast<std::size_t>(got);
  total += size;
  if (kept.size() < kKeptErrorBytes) kept.append(buffer, std::min(size, kKeptErrorBytes - kept.size()));
}

}  // namespace

bool make_child_pipes(ChildPipes& pipes, std::string& why) {
  if (::pipe2(pipes.out, O_CLOEXEC) == 0 && ::pipe2(pipes.err, O_CLOEXEC) == 0 && ::pipe2(pipes.note, O_CLOEXEC) == 0) {
    return true;
  }
  why = "no pipe: " + describe_os_error(errno);
  close_child_pipes(pipes);
  return false;
}

void close_child_pipes(ChildPipes& pipes) noexcept {
  for (int* ends : {pipes.out, pipes.err, pipes.note}) {
    close_end(ends[0]);
    close_end(ends[1]);
  }
}

void disarm_for_dying_call() noexcept {
  process_cleanup().disown();
  disown_owned_folders();
  disarm_termination_watch_in_child();
  // A fault or abort is the child's expected end, not the case's: the
  // stack guard adds no report of it, and passes it on as before.
  note_process_end_reported();
  // What the call writes goes to the child's own streams, not into a
  // capture of the case's.
  stop_current_capture();
  if (__lsan_disable != nullptr) __lsan_disable();
#if defined(__GLIBC__)
  ::on_exit(end_dying_child_at_exit, nullptr);
#endif
}

void run_call_and_end(void (*call)(void*), void* context, int note) noexcept {
  write_all_to(note, std::string_view(&kCallBegan, 1));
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

ForkedCallEnd await_child_call(pid_t pid, ChildPipes& pipes, CleanupRegistration& registration,
                               std::chrono::milliseconds limit) {
  ForkedCallEnd end;
  close_end(pipes.out[1]);
  close_end(pipes.err[1]);
  close_end(pipes.note[1]);
  int& out = pipes.out[0];
  int& err = pipes.err[0];
  int& note = pipes.note[0];
  std::string note_bytes;
  std::size_t note_total = 0;
  const long long deadline = now_milliseconds() + limit.count();
  bool timed_out = false;
  siginfo_t ended{};
  {
    // An interrupt of the run is taken at once by another thread while this
    // one waits for a child that may run until it is killed.
    const EndingSignalsHeldBack held_back;
    // The streams until they all end or the child has ended (a program it
    // started may hold them open), then the child itself.
    while (out >= 0 || err >= 0 || note >= 0) {
      const long long left = deadline - now_milliseconds();
      if (left <= 0) {
        timed_out = true;
        break;
      }
      siginfo_t state{};
      const bool child_ended =
          ::waitid(P_PID, static_cast<id_t>(pid), &state, WEXITED | WNOHANG | WNOWAIT) == 0 && state.si_pid == pid;
      pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {note, POLLIN, 0}};
      // Once the child has ended, only what is already there is read.
      const int ready = ::poll(fds, 3, child_ended ? 0 : static_cast<int>(std::min(left, 20LL)));
      if (ready < 0 && errno != EINTR) break;
      if (ready == 0 && child_ended) break;
      if (ready <= 0) continue;
      if (fds[0].revents != 0) drain_child_stream(out, end.standard_output, end.output_bytes);
      if (fds[1].revents != 0) drain_child_stream(err, end.standard_error, end.error_bytes);
      if (fds[2].revents != 0) drain_child_stream(note, note_bytes, note_total);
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
  close_child_pipes(pipes);

  end.began = !note_bytes.empty() && note_bytes.front() == kCallBegan;
  const std::string_view after_begin = end.began ? std::string_view(note_bytes).substr(1) : std::string_view();
  if (timed_out) {
    end.kind = ForkedCallEnd::Kind::timed_out;
  } else if (ended.si_code == CLD_EXITED) {
    end.value = ended.si_status;
    if (after_begin == std::string_view(&kCallReturned, 1)) {
      end.kind = ForkedCallEnd::Kind::returned;
    } else if (after_begin == std::string_view(&kCallThrew, 1)) {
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
