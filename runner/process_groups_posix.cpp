#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "runner/process_groups.hpp"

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

}  // namespace runner
