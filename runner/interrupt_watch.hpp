#pragma once

#include <functional>
#include <memory>

namespace runner {

// While it lives, the first SIGINT, SIGTERM or SIGHUP (each one that was not
// ignored when the watch began) ends the process in order. On a thread of
// the watch: the three signals go back to their default action, so that a
// second one ends the process at once; standard output and standard error
// are taken from every other thread (once a write in progress has ended);
// `on_interrupt` runs; both streams are flushed; and the process ends by
// the same signal with its default action. The signal handler itself only
// notes the signal. The threads' signal masks stay as they are, and
// programs the process starts, and children it forks, get the dispositions
// they would get without the watch. One watch at a time.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> on_interrupt);
  // Puts the previous dispositions back. When an interrupt is being handled
  // it never returns: the process ends by that signal.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace runner
