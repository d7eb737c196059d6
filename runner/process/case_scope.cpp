#include "runner/process/case_scope.hpp"

#include "runner/process/process_groups.hpp"

namespace runner {

namespace {

thread_local CaseScope* current_scope = nullptr;

}  // namespace

CaseScope::CaseScope(std::chrono::milliseconds grace) : grace_(grace), outer_(current_scope) {
  current_scope = this;
}

CaseScope::~CaseScope() { finish(); }

void CaseScope::keep_process_group(int leader, CleanupRegistration& registration) {
  // Room first: should that fail, the registration stays with the caller.
  groups_.reserve(groups_.size() + 1);
  groups_.push_back(KeptGroup{leader, std::move(registration)});
}

void CaseScope::defer(std::function<void()> action) { deferred_.push_back(std::move(action)); }

void CaseScope::finish() noexcept {
  if (finished_) return;
  finished_ = true;
  if (current_scope == this) current_scope = outer_;
  try {
    std::vector<int> leaders;
    for (const KeptGroup& group : groups_) leaders.push_back(group.leader);
    end_group_leftovers(leaders, grace_);
  } catch (...) {
    // Without memory the groups keep what runs; their leaders are reaped all
    // the same, and the process's clean-up no longer knows them.
  }
  for (KeptGroup& group : groups_) {
    group.registration.retire_process_group([leader = group.leader] { reap_child(leader); });
  }
  groups_.clear();
  for (auto& action : deferred_) {
    try {
      action();
    } catch (...) {
      // One failed action must not keep the others from running.
    }
  }
  deferred_.clear();
}

CaseScope* current_case_scope() { return current_scope; }

}  // namespace runner
