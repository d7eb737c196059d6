#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace runner {

// What running cases must not leave behind when the process ends before they
// do (an interrupt, or cases abandoned by fail-fast or an output error):
// child process groups to end and actions to run, such as removing a
// directory. Resources register while they exist; run_all ends the groups,
// then runs the actions, once.
//
// Creating a resource and registering it, and releasing it and removing its
// entry, happen under a Hold, which run_all waits for; once run_all has
// begun, a new Hold never returns (the process is ending), so no resource is
// created behind the clean-up's back or released half-way under it.
class CleanupRegistry {
 public:
  using Id = std::uint64_t;

  // Keeps run_all from starting while it lives; blocks for ever when run_all
  // has already begun.
  class Hold {
   public:
    explicit Hold(CleanupRegistry& registry);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    CleanupRegistry& registry_;
  };

  // `grace`: how long run_all lets process groups end after SIGTERM before
  // it sends SIGKILL. `outlived_by_keeper`: the registered groups are also
  // told to the group keeper, which ends them should the process die
  // without its clean-up (the process's own registry).
  explicit CleanupRegistry(std::chrono::milliseconds grace = std::chrono::seconds(1), bool outlived_by_keeper = false);
  ~CleanupRegistry();
  CleanupRegistry(const CleanupRegistry&) = delete;
  CleanupRegistry& operator=(const CleanupRegistry&) = delete;

  // Registers the process group led by `leader`, a child of this process
  // that must not be reaped before its entry is removed (so that its number
  // is never reused while it is registered).
  Id add_process_group(const Hold& hold, int leader);

  // Registers an action; it runs on whichever thread calls run_all.
  Id add_action(const Hold& hold, std::function<void()> action);

  // Removes an entry; it will not be cleaned up.
  void remove(const Hold& hold, Id id);

  // Removes a process group's entry and tells whether its leader may be
  // reaped now: false once kill_process_groups_now has begun, which may
  // still signal the group (the process is ending then).
  bool remove_process_group(const Hold& hold, Id id);

  // Sends SIGKILL to every registered process group, for a process that
  // must end at once (a second interrupt). Async-signal-safe: it takes no
  // lock and reads only slots that registering and removing keep current.
  void kill_process_groups_now() noexcept;

  // Ends every registered process group (SIGTERM, then SIGKILL to each
  // group after at most the grace period), then runs every registered action
  // in the order they were registered; an action that throws is skipped.
  // Waits for the holds in progress first. Only the first call does this; a
  // later one waits until it is done.
  void run_all();

  // For a child forked from this process that runs on without exec (an
  // expected death): the registry's entries are the parent's, so from now on
  // run_all and kill_process_groups_now do nothing in this process.
  // Async-signal-safe.
  void disown() noexcept;

 private:
  enum class State { Open, Running, Done };

  // Leaders readable without a lock (0: a free slot), in chunks that are
  // linked once and freed only with the registry.
  struct LeaderSlots {
    static constexpr std::size_t kCount = 64;
    std::atomic<int> leaders[kCount] = {};
    std::atomic<LeaderSlots*> next{nullptr};
  };
  // A registered process group (`slot` set, holding its leader) or action.
  struct Entry {
    Id id;
    int leader;
    std::atomic<int>* slot;
    std::function<void()> action;
  };

  // A free slot, holding `leader`; called with mutex_ held.
  std::atomic<int>* claim_slot(int leader);

  std::chrono::milliseconds grace_;
  bool outlived_by_keeper_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Open;
  std::size_t holds_ = 0;
  Id next_id_ = 1;
  // In registration order, which is the order of their ids.
  std::vector<Entry> entries_;
  LeaderSlots first_slots_;
  // Set by kill_process_groups_now before it reads the slots.
  std::atomic<bool> killing_now_{false};
  // Set by disown: the entries belong to another process.
  std::atomic<bool> disowned_{false};
};

// The registry of this process: the runner's entry runs it on an interrupt
// and before the process ends with abandoned cases.
CleanupRegistry& process_cleanup();

// One registry entry, owned by the resource it cleans up. retire runs the
// resource's own release and removes the entry under one hold, so that
// run_all sees the resource either whole or gone. Move-only; an empty
// registration (default-constructed or moved from) only runs the release.
class CleanupRegistration {
 public:
  CleanupRegistration() = default;
  CleanupRegistration(CleanupRegistry& registry, CleanupRegistry::Id id) : registry_(&registry), id_(id) {}
  CleanupRegistration(CleanupRegistration&& other) noexcept
      : registry_(std::exchange(other.registry_, nullptr)), id_(other.id_) {}
  CleanupRegistration& operator=(CleanupRegistration&& other) noexcept {
    if (this != &other) {
      retire();
      registry_ = std::exchange(other.registry_, nullptr);
      id_ = other.id_;
    }
    return *this;
  }
  ~CleanupRegistration() { retire(); }

  template <typename Release>
  void retire(Release&& release) {
    if (registry_ == nullptr) {
      release();
      return;
    }
    CleanupRegistry::Hold hold(*registry_);
    release();
    registry_->remove(hold, id_);
    registry_ = nullptr;
  }
  void retire() {
    retire([] {});
  }

  // Like retire, but `release` returns whether the resource is gone; when it
  // is not, the entry stays so that run_all tries again. Returns whether an
  // entry stayed. The registration is empty afterwards either way.
  template <typename Release>
  bool retire_or_keep(Release&& release) {
    if (registry_ == nullptr) {
      release();
      return false;
    }
    CleanupRegistry::Hold hold(*registry_);
    const bool gone = release();
    if (gone) registry_->remove(hold, id_);
    registry_ = nullptr;
    return !gone;
  }

  // For a process group's entry: removes it, then runs `reap` (which reaps
  // the leader) unless the registry is killing every group at once, which
  // may still signal this one; the reap then never happens, as the process
  // is ending.
  template <typename Reap>
  void retire_process_group(Reap&& reap) {
    if (registry_ == nullptr) {
      reap();
      return;
    }
    CleanupRegistry::Hold hold(*registry_);
    const bool may_reap = registry_->remove_process_group(hold, id_);
    registry_ = nullptr;
    if (may_reap) reap();
  }

 private:
  CleanupRegistry* registry_ = nullptr;
  CleanupRegistry::Id id_ = 0;
};

}  // namespace runner
