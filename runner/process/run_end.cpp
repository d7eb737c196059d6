#include "runner/process/run_end.hpp"

#include <atomic>
#include <mutex>

namespace runner {

namespace {

// The actions in the order added, as a chain whose links are never changed
// or freed once added, so that they can be called without the lock.
struct RunEndAction {
  std::function<void(const RunEnd&)> action;
  const RunEndAction* next = nullptr;
};

struct RunEndActions {
  std::mutex mutex;
  const RunEndAction* first = nullptr;
  RunEndAction* last = nullptr;
};

std::atomic<bool> failed_at_end{false};

RunEndActions& run_end_registry() {
  // Never destroyed: a case thread an abandoned run left may still add.
  static RunEndActions* const registry = new RunEndActions;
  return *registry;
}

}  // namespace

void at_run_end(std::function<void(const RunEnd&)> action) {
  RunEndActions& registry = run_end_registry();
  auto* added = new RunEndAction{std::move(action)};
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.last != nullptr) {
    registry.last->next = added;
  } else {
    registry.first = added;
  }
  registry.last = added;
}

void run_end_actions(const RunEnd& end) {
  RunEndActions& registry = run_end_registry();
  const RunEndAction* first = nullptr;
  const RunEndAction* last = nullptr;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    first = registry.first;
    last = registry.last;
  }
  // Those added so far; an action may add more, which this call leaves.
  for (const RunEndAction* link = first; link != nullptr; link = link == last ? nullptr : link->next) {
    link->action(end);
  }
}

void fail_run_at_end() { failed_at_end = true; }

bool run_failed_at_end() { return failed_at_end; }

}  // namespace runner
