#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "runner/process/interrupt_watch.hpp"
#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

// The signals with which users and job controllers end a job. SIGPIPE stays
// as the runner sets it (a closed report stream is an output error), and
// profiling and real-time signals belong to others.
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr std::size_t kSignalCount = std::size(kWatchedSignals);
// EndingSignalsHeldBack keeps them as bits of a 64-bit word.
static_assert(std::ranges::all_of(kWatchedSignals, [](int signal) { return signal > 0 && signal < 64; }));
// Written to the pipe by the watch's owner to end the watch's thread; no
// signal has the number 0.
constexpr unsigned char kStop = 0;

// The pipe through which the handler hands a signal's number to the watch's
// thread. Never closed, so that a handler that runs late never writes into a
// descriptor that has been reused. Atomic (and lock-free) so that the handler
// may read the descriptors.
std::atomic<int> note_read{-1};
std::atomic<int> note_write{-1};
// The process that made the pipe, or 0 when a watch stood down: a watch
// started in a child forked without exec, or after a stand-down, makes a
// pipe of its own, so that no note of its reaches the thread of another
// watch (the parent's, or the one that stood down), nor the other way round.
std::atomic<pid_t> pipe_owner{0};
// The process that installed the handler. A child forked without exec
// inherits the handler; its signals are none of this process's business.
std::atomic<pid_t> watching_process{0};
// Set by the handler at the first signal; any later one ends the process.
std::atomic<bool> interrupted{false};
// Run by the handler before a later signal ends the process.
std::atomic<void (*)()> on_repeat_hook{nullptr};
// Whether a watch with its thread handles the signals: only then may a
// thread hold them back, as another one takes them.
std::atomic<bool> watch_running{false};

// The dispositions the watch replaced (one watch at a time), kept where a
// child forked without exec can put them back.
struct sigaction replaced[kSignalCount];
std::atomic<bool> installed[kSignalCount];

void restore_replaced() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (installed[i].exchange(false)) ::sigaction(kWatchedSignals[i], &replaced[i], nullptr);
  }
}

// Runs in a child forked without exec: it starts with the dispositions it
// would have had without the watch.
extern "C" void forget_watch_in_child() { restore_replaced(); }

bool open_note_pipe() {
  if (pipe_owner.load() == ::getpid()) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // A handler must never block on a full pipe.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  note_read.store(fds[0]);
  note_write.store(fds[1]);
  pipe_owner.store(::getpid());
  return true;
}

// Ends the process by `signal` with its default action, from its handler
// or from the watch's thread. Async-signal-safe.
[[noreturn]] void end_by_default_action(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

// The signal handler: only async-signal-safe calls.
extern "C" void note_signal(int signal) {
  const int saved_errno = errno;
  if (::getpid() != watching_process.load()) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked while this handler runs; takes its default action on return.
    ::raise(signal);
  } else if (!interrupted.exchange(true)) {
    const unsigned char number = static_cast<unsigned char>(signal);
    if (::write(note_write.load(), &number, 1) < 0) {
      // Nothing else is ever pending in the pipe; a failed note would leave
      // the process running, as without the watch it would not be.
      end_by_default_action(signal);
    }
  } else {
    // The user insists: no clean-up that may take its time, only what must
    // not outlive the process.
    if (void (*hook)() = on_repeat_hook.load()) hook();
    end_by_default_action(signal);
  }
  errno = saved_errno;
}

sigset_t watched_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kWatchedSignals) sigaddset(&set, signal);
  return set;
}

// Waits until `deadline` at most for `stream` to be free of other threads'
// writes, then keeps it: their further writes wait for ever. False when
// another thread still holds it (a write stalled on a reader that does not
// read): the stream is then never waited for again.
bool take_stream(std::FILE* stream, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (::ftrylockfile(stream) == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Writes out what the taken `stream` holds when that cannot block: a
// regular file takes it at once; anything else must be ready for writing by
// `deadline`, and the text must fit in one write that a ready pipe takes
// whole. Else the text is dropped: the process is ending and must not wait
// for a reader.
void flush_without_waiting(std::FILE* stream, std::chrono::steady_clock::time_point deadline) {
  const std::size_t pending = ::__fpending(stream);
  if (pending == 0) return;
  struct stat target {};
  if (::fstat(::fileno(stream), &target) == 0 && S_ISREG(target.st_mode)) {
    std::fflush(stream);
    return;
  }
  if (pending > PIPE_BUF) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  pollfd ready{::fileno(stream), POLLOUT, 0};
  if (::poll(&ready, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0))) == 1 &&
      (ready.revents & POLLOUT) != 0) {
    std::fflush(stream);
  }
}

// How long the clean-up waits, at most, for a write in progress on the
// standard streams to end, and then for them to take what is left.
constexpr std::chrono::milliseconds kStreamWait{250};

}  // namespace

// The clean-up to run and the thread that waits for the handler's notes;
// the thread handles the first signal noted and ends the process.
struct InterruptWatch::State {
  std::function<void()> on_interrupt;
  std::thread thread;
  // The pipe's ends this watch's thread reads and is stopped through.
  int read_fd = -1;
  int write_fd = -1;

  [[noreturn]] void end_by(int signal) {
    const auto taking_until = std::chrono::steady_clock::now() + kStreamWait;
    // The console streams: the report writes there, and so does whatever a
    // thread that captures nothing prints through stdio.
    std::FILE* out = console_stdout();
    std::FILE* err = console_stderr();
    const bool have_stdout = take_stream(out, taking_until);
    const bool have_stderr = take_stream(err, taking_until);
    try {
      if (on_interrupt) on_interrupt();
    } catch (...) {
      // The process ends by the signal all the same.
    }
    const auto flushing_until = std::chrono::steady_clock::now() + kStreamWait;
    if (have_stdout) flush_without_waiting(out, flushing_until);
    if (have_stderr) flush_without_waiting(err, flushing_until);
    end_by_default_action(signal);
  }

  void watch() {
    const int fd = read_fd;
    for (;;) {
      // The wait is a poll, in which a signal reaches this thread's handler
      // in every build; some runtimes hold a handler back during a read.
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0 && errno == EINTR) continue;
      unsigned char number = kStop;
      const ssize_t n = ::read(fd, &number, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || number == kStop) return;
      end_by(number);
    }
  }
};

InterruptWatch::InterruptWatch(std::function<void()> on_interrupt, void (*on_repeat)())
    : state_(std::make_unique<State>()) {
  state_->on_interrupt = std::move(on_interrupt);
  interrupted.store(false);
  on_repeat_hook.store(on_repeat);
  // Without the pipe the signals keep their dispositions.
  if (!open_note_pipe()) return;
  state_->read_fd = note_read.load();
  state_->write_fd = note_write.load();
  watching_process.store(::getpid());
  static std::once_flag at_fork;
  std::call_once(at_fork, [] { ::pthread_atfork(nullptr, nullptr, forget_watch_in_child); });

  // The watch's thread takes the signals as any other thread does: its
  // handler only adds a note for the thread to read. A thread blocked in a
  // write that never ends may leave it as the only one that can.
  try {
    state_->thread = std::thread([state = state_.get()] { state->watch(); });
  } catch (...) {
    // No thread: leave the signals as they are.
  }
  if (!state_->thread.joinable()) return;

  struct sigaction action {};
  action.sa_handler = note_signal;
  // No other of the signals interrupts the handler on its thread: a later
  // one waits for a clean-up at once in progress rather than cut it short.
  action.sa_mask = watched_set();
  // Interrupted calls resume, so that no other thread sees a failed write
  // or read because a signal was noted.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    ::sigaction(kWatchedSignals[i], nullptr, &current);
    // A signal ignored from the start (a background job, nohup) stays so.
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    installed[i] = ::sigaction(kWatchedSignals[i], &action, &replaced[i]) == 0;
  }
  watch_running.store(true);
}

InterruptWatch::~InterruptWatch() {
  watch_running.store(false);
  restore_replaced();
  if (!state_->thread.joinable()) return;
  // A note written before the dispositions were restored is read before this
  // stop, and its handling ends the process inside the join.
  const unsigned char stop = kStop;
  while (::write(state_->write_fd, &stop, 1) < 0 && (errno == EAGAIN || errno == EINTR)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state_->thread.join();
}

void stand_down_interrupt_watch() noexcept {
  watch_running.store(false);
  watching_process.store(0);
  restore_replaced();
  pipe_owner.store(0);
}

EndingSignalsHeldBack::EndingSignalsHeldBack() {
  // Without a watch the signals keep their default actions, which must not
  // wait for a write that may never end.
  if (!watch_running.load()) return;
  const sigset_t watched = watched_set();
  sigset_t previous;
  if (::pthread_sigmask(SIG_BLOCK, &watched, &previous) != 0) return;
  for (int signal : kWatchedSignals) {
    if (sigismember(&previous, signal) == 0) blocked_ |= std::uint64_t{1} << signal;
  }
}

EndingSignalsHeldBack::~EndingSignalsHeldBack() {
  if (blocked_ == 0) return;
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kWatchedSignals) {
    if ((blocked_ >> signal) & 1) sigaddset(&set, signal);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace runner
