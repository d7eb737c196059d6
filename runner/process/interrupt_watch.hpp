#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace runner {

// While it lives, the first of the signals that end a job (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM; each one that was not
// ignored when the watch began) ends the process in order. On a thread of
// the watch: standard output and standard error are taken from every other
// thread (once a write in progress has ended, waiting a moment at most);
// `on_interrupt` runs; what the two streams still hold is written only if
// that cannot keep the process waiting (a stalled reader never does); and
// the process ends by the same signal with its default action. Any of the
// signals that comes while the first is handled ends the process at once by
// that signal, after `on_repeat` (which must be async-signal-safe) has run
// in its handler. The handler otherwise only notes the signal. Other signals
// are left alone, the threads' signal masks stay as they are (the watch's
// thread takes the signals too), and programs
// the process starts, and children it forks, get the dispositions they
// would get without the watch. One watch at a time.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> on_interrupt, void (*on_repeat)() = nullptr);
  // Puts the previous dispositions back. When an interrupt is being handled
  // it never returns: the process ends by that signal.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// For a process that is about to end as an expected death's child (a re-run
// of a case that reached the death it was started for): the signals get
// back the dispositions they had before the watch, and a watch started
// afterwards (by the dying callable) takes its signals through a channel of
// its own, which the standing-down watch's thread never reads.
// Async-signal-safe.
void stand_down_interrupt_watch() noexcept;

// While it lives, and an InterruptWatch runs, the signals the watch handles
// are blocked on this thread, so that such a signal goes to a thread that
// takes it at once (the watch's own thread at the least): for a call that
// may block for as long as something outside the process decides (a write
// to a reader that does not read, a read from or a wait for a child that
// runs until it is ended), during which some runtimes (thread sanitizers)
// hold back a handler until the call returns. Without a watch it does
// nothing. The mask is restored when it ends.
// The thread must start no process while it lives: a child would inherit
// the mask.
class EndingSignalsHeldBack {
 public:
  EndingSignalsHeldBack();
  ~EndingSignalsHeldBack();
  EndingSignalsHeldBack(const EndingSignalsHeldBack&) = delete;
  EndingSignalsHeldBack& operator=(const EndingSignalsHeldBack&) = delete;

 private:
  // The signals (bit n for signal n) that this object blocked.
  std::uint64_t blocked_ = 0;
};

}  // namespace runner
