#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "runner/process/case_scope.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/interrupt_watch.hpp"
#include "runner/process/process_groups.hpp"
#include "runner/golden.hpp"
#include "runner/golden/program_run.hpp"
#include "runner/golden/stream_reader.hpp"

extern char** environ;

namespace runner::golden {

namespace {

// Both ends of one pipe; -1 marks a closed end.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

void close_pipe(Pipe& pipe) {
  close_fd(pipe.read_end);
  close_fd(pipe.write_end);
}

// Moves `fd` above the standard descriptors, so that the child's dup2 onto
// 0, 1 or 2 always makes a new, inheritable copy.
int lift_above_standard(int& fd) {
  if (fd > STDERR_FILENO) return 0;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return errno;
  ::close(fd);
  fd = moved;
  return 0;
}

int open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.read_end = fds[0];
  pipe.write_end = fds[1];
  if (int error = lift_above_standard(pipe.read_end)) return error;
  return lift_above_standard(pipe.write_end);
}

bool overridden(std::string_view entry, const Command& command) {
  std::string_view name = entry.substr(0, entry.find('='));
  for (const auto& [override_name, value] : command.environment) {
    if (name == override_name) return true;
  }
  for (const std::string& removed : command.unset_environment) {
    if (name == removed) return true;
  }
  return false;
}

// This process's environment with the requested entries added, replaced or
// removed.
std::vector<std::string> child_environment(const Command& command) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!overridden(*entry, command)) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : command.environment) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the child on the child ends of the three pipes. Returns 0 or the
// error that kept it from starting.
int spawn(const Command& command, int working_dir, const Pipe& in, const Pipe& out, const Pipe& err, pid_t* pid) {
  std::vector<std::string> argument_texts;
  argument_texts.push_back(command.program);
  argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> environment_texts = child_environment(command);
  std::vector<char*> argv = pointers_to(argument_texts);
  std::vector<char*> envp = pointers_to(environment_texts);

  posix_spawn_file_actions_t actions;
  if (int error = ::posix_spawn_file_actions_init(&actions)) return error;
  posix_spawnattr_t attributes;
  if (int error = ::posix_spawnattr_init(&attributes)) {
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
  }
  // The child starts with no blocked signals and SIGPIPE at its default, so
  // it behaves as if started from a shell whatever this thread does.
  sigset_t empty_mask;
  sigset_t default_signals;
  sigemptyset(&empty_mask);
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  int error = ::posix_spawn_file_actions_adddup2(&actions, in.read_end, STDIN_FILENO);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, err.write_end, STDERR_FILENO);
  if (error == 0 && working_dir >= 0) error = ::posix_spawn_file_actions_addfchdir_np(&actions, working_dir);
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes, &empty_mask);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes, &default_signals);
  // A process group of its own lets a clean-up end the tool together with
  // whatever it started (a pipeline, a background child).
  if (error == 0) error = ::posix_spawnattr_setpgroup(&attributes, 0);
  if (error == 0) {
    error =
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  if (error == 0) {
    // An empty program name names no file; refuse it here rather than let
    // a search on PATH turn it into something else.
    error = command.program.empty()
                ? ENOENT
                : ::posix_spawnp(pid, command.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  }
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Starts the child as `spawn` does and registers its process group with the
// process's clean-up, both under one hold, so that a clean-up of the whole
// process never misses a tool that runs.
int spawn_registered(const Command& command, int working_dir, const Pipe& in, const Pipe& out, const Pipe& err,
                     pid_t* pid, runner::CleanupRegistration* registration) {
  runner::adopt_orphaned_descendants();
  runner::CleanupRegistry& registry = runner::process_cleanup();
  runner::CleanupRegistry::Hold hold(registry);
  const int error = spawn(command, working_dir, in, out, err, pid);
  if (error != 0) return error;
  try {
    *registration = runner::CleanupRegistration(registry, registry.add_process_group(hold, *pid));
  } catch (const std::bad_alloc&) {
    // Without memory for the entry the tool runs unregistered.
  }
  return 0;
}

// Waits for `pid` to end without reaping it. Returns 0 and its exit code
// (-1 after a signal), or the wait's errno. The ending signals are held back
// during the wait, as during the reads: a tool that runs until the clean-up
// ends it would otherwise keep an interrupt's handler waiting for ever.
int wait_for_end(pid_t pid, std::int32_t* exit_code, int* signal) {
  const runner::EndingSignalsHeldBack held_back;
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return errno;
  }
  *exit_code = ended.si_code == CLD_EXITED ? static_cast<std::int32_t>(ended.si_status) : -1;
  *signal = ended.si_code == CLD_EXITED ? 0 : ended.si_status;
  return 0;
}

// Settles the ended child `pid`: the running case keeps its process group,
// unreaped and registered, until the case ends (a background process the
// tool left may serve a later step of the case). Without a case on this
// thread (a thread the case started itself, or no case at all) the child
// is reaped now, after its registration is removed, so that a clean-up never
// signals a number that may have been reused.
void settle(pid_t pid, runner::CleanupRegistration& registration) {
  if (runner::CaseScope* scope = runner::current_case_scope()) {
    try {
      scope->keep_process_group(pid, registration);
      return;
    } catch (const std::bad_alloc&) {
      // No room in the case's list: reaped now.
    }
  }
  registration.retire_process_group([pid] { runner::reap_child(pid); });
}

// Opens the working folder of `command` for the child to enter; -1 when it
// has none. Returns 0 or the errno with which it cannot be entered (it is
// missing, no folder, or not searchable), so that the error names the folder
// and never looks like the program's.
int open_working_dir(const Command& command, int* fd) {
  *fd = -1;
  if (command.working_dir.empty()) return 0;
  const int dir = ::open(command.working_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  if (::faccessat(dir, ".", X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    ::close(dir);
    return error;
  }
  *fd = dir;
  return 0;
}

int make_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  return 0;
}

// Whether the child `pid` has ended (or can no longer be waited for),
// without reaping it.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno != EINTR;
  return info.si_pid == pid;
}

using Clock = std::chrono::steady_clock;

// Waits that grow from a millisecond to `longest`: a run whose program ends
// at once is seen to end at once, and a long one costs few wake-ups.
class Backoff {
 public:
  explicit Backoff(std::chrono::milliseconds longest) : longest_(longest) {}
  // Whether the next look is due at `now`; if so, the one after is set.
  bool due(Clock::time_point now) {
    if (now < next_) return false;
    next_ = now + step_;
    step_ = std::min(step_ * 2, longest_);
    return true;
  }
  Clock::time_point next() const { return next_; }

 private:
  std::chrono::milliseconds longest_;
  std::chrono::milliseconds step_{1};
  Clock::time_point next_{};
};

// The running program's side of one run: the parent's ends of its three
// pipes, what was read from two of them and written to the third.
class ProgramStreams {
 public:
  ProgramStreams(int out, int err, int in, const std::string& input, AppendChunk append)
      : out_(out), err_(err), in_(in), input_(input), append_(append) {}

  bool open() const { return out_ >= 0 || err_ >= 0 || in_ >= 0; }

  // Waits until `until` at most for any stream to be ready, and moves each
  // one that is as far as it goes without waiting.
  void exchange(Clock::time_point until) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out_ >= 0) fds[count++] = pollfd{out_, POLLIN, 0};
    if (err_ >= 0) fds[count++] = pollfd{err_, POLLIN, 0};
    if (in_ >= 0) fds[count++] = pollfd{in_, POLLOUT, 0};
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    const int timeout = static_cast<int>(std::clamp<decltype(wait)>(wait, 0, 1000));
    if (::poll(fds, count, timeout) <= 0) return;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out_) read(out_, output.stdout_bytes, output.stdout_error);
      else if (fds[i].fd == err_) read(err_, output.stderr_bytes, output.stderr_error);
      else write();
    }
  }

  // Reads what the pipes hold now, and no more, then closes every end.
  void drain_and_close() {
    read_held(out_, output.stdout_bytes, output.stdout_error);
    read_held(err_, output.stderr_bytes, output.stderr_error);
    close_fd(out_);
    close_fd(err_);
    close_fd(in_);
  }

  // Whether writing met a reader that had gone (SIGPIPE raised on this thread).
  bool broke_pipe() const { return broke_pipe_; }

  Outcome output;

 private:
  void read(int& fd, std::string& bytes, int& error, std::size_t at_most = std::numeric_limits<std::size_t>::max()) {
    StreamRead stream{std::move(bytes), error, false};
    read_available(fd, stream, append_, at_most);
    bytes = std::move(stream.bytes);
    error = stream.error;
    if (stream.ended) close_fd(fd);
  }

  void read_held(int& fd, std::string& bytes, int& error) {
    int held = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &held) == 0 && held > 0) {
      read(fd, bytes, error, static_cast<std::size_t>(held));
    }
  }

  // A program that stops reading its input early is no error.
  void write() {
    while (written_ < input_.size()) {
      const ssize_t n = ::write(in_, input_.data() + written_, input_.size() - written_);
      if (n > 0) {
        written_ += static_cast<std::size_t>(n);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return;
      } else if (errno != EINTR) {
        broke_pipe_ = errno == EPIPE;
        break;
      }
    }
    close_fd(in_);
  }

  int out_;
  int err_;
  int in_;
  const std::string& input_;
  std::size_t written_ = 0;
  AppendChunk append_;
  bool broke_pipe_ = false;
};

// Blocks SIGPIPE on this thread while it lives, so that writing to a program
// that stopped reading gives EPIPE, and takes a SIGPIPE that writing raised.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_signal_);
    sigaddset(&pipe_signal_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal_, &previous_);
  }
  ~PipeSignalHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  void take_raised() {
    const timespec now{0, 0};
    while (::sigtimedwait(&pipe_signal_, nullptr, &now) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t pipe_signal_;
  sigset_t previous_;
};

constexpr std::chrono::milliseconds kGrace{1000};

// Exchanges the streams of the running child `pid` until they end, the time
// limit passes (then its group is ended) or the child has ended and nothing
// of its group runs; then waits for the child. Returns 0 or the wait's errno.
int follow(pid_t pid, const Command& command, ProgramStreams& streams, bool* timed_out, std::int32_t* exit_code,
           int* signal) {
  const runner::EndingSignalsHeldBack held_back;
  std::optional<PipeSignalHeld> pipe_signal;
  if (!command.input.empty()) pipe_signal.emplace();
  const bool limited = command.time_limit.count() > 0;
  const Clock::time_point deadline = limited ? Clock::now() + command.time_limit : Clock::time_point::max();
  Backoff leader_check(std::chrono::milliseconds(50));
  Backoff group_check(std::chrono::milliseconds(100));
  bool ended = false;
  while (streams.open()) {
    const Clock::time_point check = ended ? group_check.next() : leader_check.next();
    streams.exchange(std::min(deadline, check));
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      *timed_out = true;
      break;
    }
    if (!ended && leader_check.due(now)) ended = has_ended(pid);
    // A process that left the group may hold a stream for ever: once the
    // program has ended, only its group keeps the run reading.
    if (ended && streams.open() && group_check.due(now) && !runner::group_runs(pid)) break;
  }
  // Past the pipes' end a limited run still waits no longer than its limit.
  while (limited && !*timed_out && !has_ended(pid)) {
    if (Clock::now() >= deadline) {
      *timed_out = true;
      break;
    }
    std::this_thread::sleep_until(std::min(deadline, leader_check.next()));
    leader_check.due(Clock::now());
  }
  // Past the limit the whole group is ended before the leader may be reaped.
  if (*timed_out) runner::end_process_groups({pid}, kGrace);
  streams.drain_and_close();
  if (pipe_signal && streams.broke_pipe()) pipe_signal->take_raised();
  return wait_for_end(pid, exit_code, signal);
}

}  // namespace

Result<Outcome, RunError> run(const Command& command, AppendChunk append) {
  int working_dir = -1;
  if (int error = open_working_dir(command, &working_dir)) return failed(RunError{OsError{error}, true});
  Pipe in, out, err;
  int error = open_pipe(in);
  if (error == 0) error = open_pipe(out);
  if (error == 0) error = open_pipe(err);
  if (error == 0) error = make_non_blocking(out.read_end);
  if (error == 0) error = make_non_blocking(err.read_end);
  if (error == 0) error = make_non_blocking(in.write_end);
  pid_t pid = -1;
  runner::CleanupRegistration registration;
  if (error == 0) error = spawn_registered(command, working_dir, in, out, err, &pid, &registration);
  close_fd(working_dir);
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  if (error != 0) {
    close_pipe(in);
    close_pipe(out);
    close_pipe(err);
    return failed(RunError{OsError{error}});
  }
  // No input: the program reads its end at once.
  if (command.input.empty()) close_fd(in.write_end);
  ProgramStreams streams(out.read_end, err.read_end, in.write_end, command.input, append);
  std::int32_t exit_code = -1;
  int signal = 0;
  bool timed_out = false;
  const int wait_error = follow(pid, command, streams, &timed_out, &exit_code, &signal);
  if (wait_error == 0) {
    settle(pid, registration);
  } else {
    registration.retire();
  }
  if (wait_error != 0) return failed(RunError{OsError{wait_error}});
  Outcome output = std::move(streams.output);
  output.exit_code = exit_code;
  output.signal = signal;
  output.timed_out = timed_out;
  return output;
}

Result<Outcome, RunError> run(const Command& command) { return run(command, append_chunk); }

}  // namespace runner::golden
