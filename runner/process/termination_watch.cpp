#include "runner/process/termination_watch.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "runner/diagnostics/check_outside_case.hpp"
#include "runner/process/case_scope.hpp"
#include "runner/process/foreign_check.hpp"
#include "runner/streams/capture.hpp"
#include "runner/streams/stdio_diversion.hpp"
#include "runner/threads/stack_guard.hpp"

namespace runner {

namespace {

// The handler that was in place before the watch; called after it.
std::atomic<std::terminate_handler> handler_before_watch{nullptr};

// Shows what the terminating thread captured so far, in front of the
// termination report that the previous handler writes, and lets that thread's
// further writes reach the console directly. A check that failed on a thread
// of no case is reported as such and ends the process here.
[[noreturn]] void on_terminate() noexcept {
  // The report below is the process's last word: the abort that ends it adds
  // no signal line of its own.
  note_process_end_reported();
  if (CaptureBuffer* buffer = stop_current_capture()) {
    std::string captured = buffer->contents();
    std::fwrite(captured.data(), 1, captured.size(), console_stdout());
    std::fflush(console_stdout());
  }
  if (current_case_scope() == nullptr) end_for_failed_check_outside_case();
  if (std::terminate_handler next = handler_before_watch.load()) next();
  std::abort();
}

}  // namespace

TerminationWatch::TerminationWatch()
    : check_ending_before_watch_(exchange_check_outside_case_ending(end_for_check_outside_its_case)) {
  std::terminate_handler previous = std::set_terminate(on_terminate);
  // A second watch must not make the handler call itself.
  if (previous != on_terminate) handler_before_watch.store(previous);
}

void disarm_termination_watch_in_child() noexcept {
  if (std::get_terminate() != on_terminate) return;
  std::terminate_handler before = handler_before_watch.load();
  std::set_terminate(before != nullptr ? before : std::abort);
}

TerminationWatch::~TerminationWatch() {
  std::set_terminate(handler_before_watch.exchange(nullptr));
  exchange_check_outside_case_ending(check_ending_before_watch_);
}

}  // namespace runner
