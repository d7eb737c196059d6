#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "runner/process/case_scope.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/interrupt_watch.hpp"
#include "runner/process/process_groups.hpp"
#include "runner/golden.hpp"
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

// Reads `fd` to its end into `into` on a reader thread of its own. The read
// lasts as long as the tool runs, and an instrumented runtime may hold an
// interrupt's handler back until a read returns: the ending signals go to
// the threads that take them at once, never to this one.
void drain(int fd, std::string* into) {
  const runner::EndingSignalsHeldBack held_back;
  read_stream(fd, *into);
}

// Starts the child on the child ends of the three pipes. Returns 0 or the
// error that kept it from starting.
int spawn(const Command& command, const Pipe& in, const Pipe& out, const Pipe& err, pid_t* pid) {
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
  if (error == 0 && !command.working_dir.empty()) {
    error = ::posix_spawn_file_actions_addchdir_np(&actions, command.working_dir.c_str());
  }
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes, &empty_mask);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes, &default_signals);
  // A process group of its own lets a clean-up end the tool together with
  // whatever it started (a pipeline, a background child).
  if (error == 0) error = ::posix_spawnattr_setpgroup(&attributes, 0);
  if (error == 0) {
    error = ::posix_spawnattr_setflags(&attributes,
                                       POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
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
int spawn_registered(const Command& command, const Pipe& in, const Pipe& out, const Pipe& err, pid_t* pid,
                     runner::CleanupRegistration* registration) {
  runner::adopt_orphaned_descendants();
  runner::CleanupRegistry& registry = runner::process_cleanup();
  runner::CleanupRegistry::Hold hold(registry);
  const int error = spawn(command, in, out, err, pid);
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

// Writes `input` to the child's standard input on a thread of its own, so
// that a child that writes much before it reads never waits on this process,
// then closes it. A child that stops reading early is no error: the
// SIGPIPE that writing then raises is held back on this thread and taken.
void feed(int fd, const std::string* input) {
  const runner::EndingSignalsHeldBack held_back;
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  std::size_t done = 0;
  while (done < input->size()) {
    const ssize_t n = ::write(fd, input->data() + done, input->size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) {
        const timespec now{0, 0};
        while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
      }
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Ends the process group of `leader` when it has not ended within `limit`:
// SIGTERM, then SIGKILL after a grace. Lives on a thread of its own while
// the caller waits for the leader and its output; `stop` ends the watch.
class TimeLimit {
 public:
  TimeLimit(pid_t leader, std::chrono::milliseconds limit) : leader_(leader), limit_(limit) {
    thread_ = std::thread([this] { watch(); });
  }
  ~TimeLimit() { stop(); }
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

  // Ends the watch, waiting for the group's ending when the limit has
  // passed; returns whether it passed.
  bool stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return timed_out_;
  }

 private:
  static constexpr std::chrono::milliseconds kGrace{1000};

  void watch() {
    const runner::EndingSignalsHeldBack held_back;
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_.wait_for(lock, limit_, [this] { return ended_; })) return;
    timed_out_ = true;
    lock.unlock();
    // The leader is not reaped before this thread ends, so the group's
    // number is still its own.
    runner::end_process_groups({leader_}, kGrace);
  }

  pid_t leader_;
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool timed_out_ = false;
  std::thread thread_;
};

}  // namespace

RunResult run(const Command& command) {
  RunResult result;
  Pipe in, out, err;
  int error = open_pipe(in);
  if (error == 0) error = open_pipe(out);
  if (error == 0) error = open_pipe(err);
  pid_t pid = -1;
  runner::CleanupRegistration registration;
  if (error == 0) error = spawn_registered(command, in, out, err, &pid, &registration);
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  if (error != 0) {
    close_pipe(in);
    close_pipe(out);
    close_pipe(err);
    result.error = error;
    return result;
  }

  std::thread stdout_reader;
  std::thread stderr_reader;
  std::thread input_writer;
  std::unique_ptr<TimeLimit> time_limit;
  try {
    stdout_reader = std::thread(drain, out.read_end, &result.output.stdout_bytes);
    stderr_reader = std::thread(drain, err.read_end, &result.output.stderr_bytes);
    if (!command.input.empty()) {
      input_writer = std::thread(feed, in.write_end, &command.input);
      in.write_end = -1;  // the writer closes it
    }
    if (command.time_limit.count() > 0) time_limit = std::make_unique<TimeLimit>(pid, command.time_limit);
  } catch (const std::system_error& refused) {
    // Without both readers the child could block on a full pipe: close our
    // read ends so it sees a broken pipe, and reap it.
    error = refused.code().value() != 0 ? refused.code().value() : EAGAIN;
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  close_fd(in.write_end);
  if (error != 0) {
    if (!stdout_reader.joinable()) close_fd(out.read_end);
    if (!stderr_reader.joinable()) close_fd(err.read_end);
  }
  std::int32_t exit_code = -1;
  int signal = 0;
  const int wait_error = wait_for_end(pid, &exit_code, &signal);
  // The limit covers the reading too: a process the program left holding
  // its output open is ended with the group when the limit passes.
  if (stdout_reader.joinable()) stdout_reader.join();
  if (stderr_reader.joinable()) stderr_reader.join();
  if (input_writer.joinable()) input_writer.join();
  // Past the limit the whole group is ended before the leader may be reaped.
  if (time_limit) result.timed_out = time_limit->stop();
  if (wait_error == 0) {
    settle(pid, registration);
  } else {
    registration.retire();
  }
  close_fd(out.read_end);
  close_fd(err.read_end);
  if (error == 0) error = wait_error;
  if (error != 0) {
    result.error = error;
    result.output = Outcome{};
    result.timed_out = false;
    return result;
  }
  result.output.exit_code = exit_code;
  result.output.signal = signal;
  return result;
}

}  // namespace runner::golden
