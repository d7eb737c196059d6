#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace runner {

// The running thread of one case. join waits until the thread's work has
// ended (whether it returned or raised); the system's teardown of the thread
// is awaited later, before its memory is reused. A handle dropped without
// join leaves the thread running on its own (a case abandoned by the run
// loop). raised_failure tells whether the thread's work ended by raising.
class CaseThread {
 public:
  struct Shared;
  explicit CaseThread(std::shared_ptr<Shared> shared);
  ~CaseThread();
  CaseThread(const CaseThread&) = delete;
  CaseThread& operator=(const CaseThread&) = delete;

  void join();
  bool raised_failure() const;

 private:
  std::shared_ptr<Shared> shared_;
  bool joined_ = false;
};

// A new thread, or the system's reason (an errno value) for not creating one.
struct SpawnResult {
  std::unique_ptr<CaseThread> thread;
  int error = 0;
};

// Starts `work` on a new thread whose stack keeps `stack_size` bytes for the
// work (see take_case_stack; stacks of ended threads are reused). On the new
// thread, before `work` runs, the thread is named `name` (the runner keeps it
// whole; the system gets what fits) and a StackGuard reports stack overflow. Anything that escapes `work`
// is reported on the thread's standard error and recorded for raised_failure.
SpawnResult spawn_case_thread(std::string name, std::size_t stack_size, std::function<void()> work);

}  // namespace runner
