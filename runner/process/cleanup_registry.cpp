#include "runner/process/cleanup_registry.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "runner/process/group_keeper.hpp"
#include "runner/process/process_groups.hpp"

namespace runner {

// A signal handler reads the slots.
static_assert(std::atomic<int>::is_always_lock_free);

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

CleanupRegistry::CleanupRegistry(std::chrono::milliseconds grace, bool outlived_by_keeper)
    : grace_(grace), outlived_by_keeper_(outlived_by_keeper) {}

CleanupRegistry::~CleanupRegistry() {
  LeaderSlots* chunk = first_slots_.next.load();
  while (chunk != nullptr) delete std::exchange(chunk, chunk->next.load());
}

std::atomic<int>* CleanupRegistry::claim_slot(int leader) {
  LeaderSlots* chunk = &first_slots_;
  for (;;) {
    for (std::atomic<int>& slot : chunk->leaders) {
      if (slot.load() == 0) {
        slot.store(leader);
        return &slot;
      }
    }
    LeaderSlots* next = chunk->next.load();
    if (next == nullptr) {
      next = new LeaderSlots();
      chunk->next.store(next);
    }
    chunk = next;
  }
}

CleanupRegistry::Id CleanupRegistry::add_process_group(const Hold&, int leader) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  // Room first, so that a claimed slot is never left without its entry.
  entries_.reserve(entries_.size() + 1);
  entries_.push_back(Entry{id, leader, claim_slot(leader), {}});
  if (outlived_by_keeper_) keeper_watch_group(leader);
  return id;
}

CleanupRegistry::Id CleanupRegistry::add_action(const Hold&, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  const Id id = next_id_++;
  entries_.push_back(Entry{id, 0, nullptr, std::move(action)});
  return id;
}

void CleanupRegistry::remove(const Hold& hold, Id id) { remove_process_group(hold, id); }

bool CleanupRegistry::remove_process_group(const Hold&, Id id) {
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& entry) { return entry.id == id; });
    if (found != entries_.end()) {
      if (found->slot != nullptr) {
        found->slot->store(0);
        // Before the leader may be reaped.
        if (outlived_by_keeper_) keeper_forget_group(found->leader);
      }
      entries_.erase(found);
    }
  }
  // The slot is cleared before the flag is read, and the killer sets the
  // flag before it reads the slots (both sequentially consistent): either
  // it no longer sees this leader, or the caller learns not to reap it.
  return !killing_now_.load();
}

void CleanupRegistry::disown() noexcept { disowned_.store(true); }

void CleanupRegistry::kill_process_groups_now() noexcept {
  if (disowned_.load()) return;
  killing_now_.store(true);
  for (const LeaderSlots* chunk = &first_slots_; chunk != nullptr; chunk = chunk->next.load()) {
    for (const std::atomic<int>& slot : chunk->leaders) {
      const int leader = slot.load();
      if (leader > 0) kill_process_group_now(leader);
    }
  }
}

void CleanupRegistry::run_all() {
  if (disowned_.load()) return;
  std::vector<int> leaders;
  std::vector<Entry> entries;
  {
    std::unique_lock lock(mutex_);
    if (state_ != State::Open) {
      changed_.wait(lock, [&] { return state_ == State::Done; });
      return;
    }
    state_ = State::Running;
    changed_.wait(lock, [&] { return holds_ == 0; });
    entries.swap(entries_);
    for (const Entry& entry : entries) {
      if (entry.slot != nullptr) leaders.push_back(entry.leader);
    }
  }
  // Processes first: a tool still running could write into a directory
  // that an action is removing.
  end_process_groups(leaders, grace_);
  for (Entry& entry : entries) {
    if (!entry.action) continue;
    try {
      entry.action();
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
  static auto* registry = new CleanupRegistry(std::chrono::seconds(1), true);
  return *registry;
}

}  // namespace runner
