#include "runner/cleanup_registry.hpp"

#include <vector>

#include "runner/process_groups.hpp"

namespace runner {

CleanupRegistry::Hold::Hold(CleanupRegistry& registry) : registry_(registry) {
  std::unique_lock lock(registry_.mutex_);
  // Once the clean-up has begun the process is ending: never return.
  registry_.changed_.wait(lock, [&] { return registry_.state_ == State::Open; });
  ++registry_.holds_;
}

CleanupRegistry::Hold::~Hold() {
  std::lock_guard lock(registry_.mutex_);
  if (--registry_.holds_ == 0) registry_.changed_.notify_all();
}

CleanupRegistry::CleanupRegistry(std::chrono::milliseconds grace) : grace_(grace) {}

CleanupRegistry::Id CleanupRegistry::add_process_group(const Hold&, int leader) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  process_groups_.emplace(id, leader);
  return id;
}

CleanupRegistry::Id CleanupRegistry::add_action(const Hold&, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  actions_.emplace(id, std::move(action));
  return id;
}

void CleanupRegistry::remove(const Hold&, Id id) {
  std::lock_guard lock(mutex_);
  process_groups_.erase(id);
  actions_.erase(id);
}

void CleanupRegistry::run_all() {
  std::vector<int> leaders;
  std::map<Id, std::function<void()>> actions;
  {
    std::unique_lock lock(mutex_);
    if (state_ != State::Open) {
      changed_.wait(lock, [&] { return state_ == State::Done; });
      return;
    }
    state_ = State::Running;
    changed_.wait(lock, [&] { return holds_ == 0; });
    for (const auto& [id, leader] : process_groups_) leaders.push_back(leader);
    actions.swap(actions_);
  }
  // Processes first: a tool still running could write into a directory
  // that an action is removing.
  end_process_groups(leaders, grace_);
  for (auto& [id, action] : actions) {
    try {
      action();
    } catch (...) {
      // One failed action must not keep the others from running.
    }
  }
  std::lock_guard lock(mutex_);
  state_ = State::Done;
  changed_.notify_all();
}

CleanupRegistry& process_cleanup() {
  // Never destroyed: threads blocked in a Hold may outlive static
  // destruction when the process ends with abandoned cases.
  static auto* registry = new CleanupRegistry();
  return *registry;
}

}  // namespace runner
