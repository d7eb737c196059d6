#include "runner/process/termination_watch.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "runner/streams/capture.hpp"
#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

// The handler that was in place before the watch; called after it.
std::atomic<std::terminate_handler> handler_before_watch{nullptr};

// Shows what the terminating thread captured so far, in front of the
// termination report that the previous handler writes, and lets that thread's
// further writes reach the console directly.
[[noreturn]] void on_terminate() noexcept {
  if (CaptureBuffer* buffer = stop_current_capture()) {
    std::string captured = buffer->contents();
    std::fwrite(captured.data(), 1, captured.size(), console_stdout());
    std::fflush(console_stdout());
  }
  if (std::terminate_handler next = handler_before_watch.load()) next();
  std::abort();
}

}  // namespace

TerminationWatch::TerminationWatch() {
  std::terminate_handler previous = std::set_terminate(on_terminate);
  // A second watch must not make the handler call itself.
  if (previous != on_terminate) handler_before_watch.store(previous);
}

TerminationWatch::~TerminationWatch() { std::set_terminate(handler_before_watch.exchange(nullptr)); }

}  // namespace runner
