#pragma once

#include <cstddef>
#include <string_view>

#include "runner/threads/case_thread_stack.hpp"

namespace runner {

// Turns a stack overflow on the calling thread into a clear report: while a
// StackGuard lives, a fault anywhere in the guard region of `layout` (the
// memory the calling thread runs on) writes
// "\nthread '<name>' has overflowed its stack\n" to standard error and aborts
// the process. The report is written on the layout's alternate signal stack.
// Any other fault of the thread (SIGSEGV, SIGBUS, SIGFPE, SIGILL) or abort
// (SIGABRT: abort(), a failed assert) that takes its default action first has
// what the thread captured so far written to standard output and
// "thread '<name>' received signal <SIGNAME>\n" to standard error, unless the
// process's end was reported already (note_process_end_reported); the
// signals keep the behaviour they had without it. `name` must
// stay valid while the guard lives; one guard per thread at a time. When the
// thread had an alternate signal stack of its own, it is put back at the
// end; else the layout's stays in place for the rest of the thread's life.
class StackGuard {
 public:
  StackGuard(std::string_view thread_name, const CaseStackLayout& layout);
  ~StackGuard();
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  bool restore_previous_stack_ = false;
  // The signal stack that was in place before, restored on destruction.
  void* previous_stack_ = nullptr;
  std::size_t previous_stack_size_ = 0;
};

// Says that the report of how the process ends has been written (the
// terminate watch's output), so that no guard adds a line to it when the
// process then aborts. Async-signal-safe.
void note_process_end_reported() noexcept;

}  // namespace runner
