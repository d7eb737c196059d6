#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "runner/process/cleanup_registry.hpp"

namespace runner {

// What a running case leaves for its end: the process groups of the tools it
// ran, whose leaders have ended but stay unreaped (so that no group's number
// is reused), and actions that must wait until nothing of those groups runs
// (removing a home the tools' background processes may still write to).
// While it lives and has not finished it is the current scope of the thread
// that made it. finish (or the destructor) ends what still runs in the
// groups (SIGTERM, then SIGKILL after `grace`), reaps the leaders and runs
// the actions in the order they were deferred. One scope per thread at a time.
class CaseScope {
 public:
  explicit CaseScope(std::chrono::milliseconds grace = std::chrono::milliseconds(250));
  ~CaseScope();
  CaseScope(const CaseScope&) = delete;
  CaseScope& operator=(const CaseScope&) = delete;

  // Takes the ended, unreaped child `leader` and its entry in the process's
  // clean-up (empty when it has none); both are released by finish. When it
  // throws (no memory), `registration` is left with the caller.
  void keep_process_group(int leader, CleanupRegistration& registration);

  // Whether a process group is kept for the end of the case.
  bool keeps_process_groups() const;

  // Runs `action` in finish, after the groups have ended.
  void defer(std::function<void()> action);

  // Ends the scope as described above; the thread has no current scope
  // afterwards. Only the first call does anything.
  void finish() noexcept;

 private:
  // A kept process group (`leader` >= 0, with its registration) or a
  // deferred action (`leader` < 0).
  struct Kept {
    int leader;
    CleanupRegistration registration;
    std::function<void()> action;
  };

  std::chrono::milliseconds grace_;
  CaseScope* outer_;
  bool finished_ = false;
  // Groups and actions in the order they came.
  std::vector<Kept> kept_;
};

// The current scope of this thread, or null (a thread that runs no case, or
// one the case started itself).
CaseScope* current_case_scope();

}  // namespace runner
