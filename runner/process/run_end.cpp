#include "runner/process/run_end.hpp"

#include <mutex>
#include <vector>

namespace runner {

namespace {

struct RunEndActions {
  std::mutex mutex;
  std::vector<std::function<void(const RunEnd&)>> actions;
};

RunEndActions& run_end_registry() {
  // Never destroyed: a case thread an abandoned run left may still add.
  static RunEndActions* const registry = new RunEndActions;
  return *registry;
}

}  // namespace

void at_run_end(std::function<void(const RunEnd&)> action) {
  RunEndActions& registry = run_end_registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.actions.push_back(std::move(action));
}

void run_end_actions(const RunEnd& end) {
  RunEndActions& registry = run_end_registry();
  std::vector<std::function<void(const RunEnd&)>> actions;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    actions = registry.actions;
  }
  for (const auto& action : actions) action(end);
}

}  // namespace runner
