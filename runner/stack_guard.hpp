#pragma once

#include <cstddef>
#include <string_view>

namespace runner {

// Turns a stack overflow on the calling thread into a clear report: while a
// StackGuard lives, a fault in this thread's stack guard page writes
// "\nthread '<name>' has overflowed its stack\n" to standard error and aborts
// the process. The handler runs on an alternate signal stack owned by the
// guard. Faults anywhere else keep the behaviour they had without it. `name`
// must stay valid while the guard lives. One guard per thread at a time.
class StackGuard {
 public:
  explicit StackGuard(std::string_view thread_name);
  ~StackGuard();
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
  bool replaced_signal_stack_ = false;
  // The signal stack that was in place before, restored on destruction.
  void* previous_stack_ = nullptr;
  std::size_t previous_stack_size_ = 0;
  int previous_stack_flags_ = 0;
};

}  // namespace runner
