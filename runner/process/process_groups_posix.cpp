#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <thread>

#include "runner/process/group_keeper.hpp"
#include "runner/process/process_groups.hpp"

namespace runner {

namespace {

// Whether the child `leader` has ended, without reaping it.
bool has_ended(int leader) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == leader;
}

// Waits until each of `running` has ended or `limit` has passed; keeps in
// `running` those that still run.
void wait_for_leaders(std::vector<int>& running, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::erase_if(running, has_ended);
    if (running.empty() || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whether the process group `group` has a member that runs, as this
// process sees it: a child of this process in the group that has not ended.
// Members whose own parent ended are this process's children (it adopts
// orphaned descendants), so the question costs one call whatever runs on the
// machine. An ended child (the group's unreaped leader) does not count: a
// probe that asks only for continued children passes over it.
bool has_running_member(int group) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PGID, static_cast<id_t>(group), &info, WCONTINUED | WNOHANG | WNOWAIT) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Keeps in `groups` those that have a member that runs.
void keep_running_groups(std::vector<int>& groups) {
  std::erase_if(groups, [](int group) { return !has_running_member(group); });
}

// Waits until no group of `groups` has a running member or `limit` has
// passed; keeps in `groups` those that still have one.
void wait_for_groups(std::vector<int>& groups, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    keep_running_groups(groups);
    if (groups.empty() || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void end_process_groups(const std::vector<int>& leaders, std::chrono::milliseconds grace) {
  if (leaders.empty()) return;
  // A leader that has not been reaped keeps its group's number from being
  // given to anyone else, so signalling the group is safe.
  for (int leader : leaders) ::kill(-leader, SIGTERM);
  std::vector<int> running = leaders;
  wait_for_leaders(running, grace);
  for (int leader : leaders) ::kill(-leader, SIGKILL);
  // SIGKILL takes effect shortly after it is sent; let it, so that what
  // comes next no longer meets the leaders at work.
  wait_for_leaders(running, grace);
}

void end_group_leftovers(const std::vector<int>& leaders, std::chrono::milliseconds grace) {
  if (leaders.empty()) return;
  std::vector<int> groups = leaders;
  // Most tools leave nothing behind: then no signal and no wait.
  keep_running_groups(groups);
  if (groups.empty()) return;
  for (int group : groups) ::kill(-group, SIGTERM);
  wait_for_groups(groups, grace);
  if (groups.empty()) return;
  for (int group : groups) ::kill(-group, SIGKILL);
  wait_for_groups(groups, grace);
}

bool group_runs(int leader) { return has_running_member(leader); }

void kill_process_group_now(int leader) noexcept { ::kill(-leader, SIGKILL); }

void reap_child(int pid) noexcept {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void reap_group(int leader) noexcept {
  // Members that ended after their parent are this process's children, and
  // any of them keeps the group's number while unreaped. The call after the
  // last one is reaped asks about a number that is free again; the system
  // gives a freed number out again only once it has used up all others.
  bool leader_reaped = false;
  for (;;) {
    int status = 0;
    const pid_t pid = ::waitpid(-leader, &status, WNOHANG);
    if (pid < 0 && errno == EINTR) continue;
    if (pid <= 0) break;
    if (pid == leader) leader_reaped = true;
  }
  if (!leader_reaped) reap_child(leader);
}

void adopt_orphaned_descendants() noexcept {
  // Every caller returns once the process adopts: one that returned before
  // would start a program whose orphans went elsewhere.
  static std::once_flag adopting;
  std::call_once(adopting, [] {
    // The keeper first, so that it is not adopted itself.
    start_group_keeper();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  });
}

}  // namespace runner
