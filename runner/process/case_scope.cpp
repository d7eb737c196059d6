#include "runner/process/case_scope.hpp"

#include "runner/process/process_groups.hpp"

namespace runner {

namespace {

thread_local CaseScope* current_scope = nullptr;

}  // namespace

CaseScope::CaseScope(std::chrono::milliseconds grace) : grace_(grace), outer_(current_scope) { current_scope = this; }

CaseScope::~CaseScope() { finish(); }

void CaseScope::keep_process_group(int leader, CleanupRegistration& registration) {
  // Room first: should that fail, the registration stays with the caller.
  kept_.reserve(kept_.size() + 1);
  kept_.push_back(Kept{leader, std::move(registration), nullptr});
}

bool CaseScope::keeps_process_groups() const {
  for (const Kept& kept : kept_) {
    if (kept.leader >= 0) return true;
  }
  return false;
}

void CaseScope::defer(std::function<void()> action) { kept_.push_back(Kept{-1, {}, std::move(action)}); }

void CaseScope::finish() noexcept {
  if (finished_) return;
  finished_ = true;
  if (current_scope == this) current_scope = outer_;
  // Most cases start no program: nothing to end, reap or run.
  if (kept_.empty()) return;
  try {
    std::vector<int> leaders;
    for (const Kept& kept : kept_) {
      if (kept.leader >= 0) leaders.push_back(kept.leader);
    }
    end_group_leftovers(leaders, grace_);
  } catch (...) {
    // Without memory the groups keep what runs; their leaders are reaped all
    // the same, and the process's clean-up no longer knows them.
  }
  for (Kept& kept : kept_) {
    if (kept.leader >= 0) kept.registration.retire_process_group([leader = kept.leader] { reap_group(leader); });
  }
  for (Kept& kept : kept_) {
    if (kept.leader >= 0) continue;
    try {
      kept.action();
    } catch (...) {
      // One failed action must not keep the others from running.
    }
  }
  kept_.clear();
}

CaseScope* current_case_scope() { return current_scope; }

}  // namespace runner
