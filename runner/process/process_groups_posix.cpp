#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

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

// The state letter and process group of the process whose /proc entry is
// `name`, or nullopt when it has gone or cannot be read.
struct ProcessState {
  char state;
  int group;
};

std::optional<ProcessState> process_state(const char* name) {
  const std::string path = std::string("/proc/") + name + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  buffer[n] = '\0';
  // "pid (command) state parent group ...": the command may hold anything,
  // so the fields are found after its last ')'.
  const char* rest = nullptr;
  for (const char* p = buffer; *p != '\0'; ++p) {
    if (*p == ')') rest = p + 1;
  }
  char state = 0;
  int parent = 0;
  int group = 0;
  if (rest == nullptr || std::sscanf(rest, " %c %d %d", &state, &parent, &group) != 3) return std::nullopt;
  return ProcessState{state, group};
}

// Keeps in `groups` those that have a member that runs (a zombie does not).
// False, leaving `groups` whole, when the system's process list cannot be
// read.
bool keep_running_groups(std::vector<int>& groups) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return false;
  std::vector<int> running;
  while (const dirent* entry = ::readdir(processes)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::optional<ProcessState> process = process_state(entry->d_name);
    if (!process || process->state == 'Z' || process->state == 'X') continue;
    if (std::find(groups.begin(), groups.end(), process->group) != groups.end()) running.push_back(process->group);
  }
  ::closedir(processes);
  std::erase_if(groups, [&](int group) { return std::find(running.begin(), running.end(), group) == running.end(); });
  return true;
}

// Waits until no group of `groups` has a running member or `limit` has
// passed; keeps in `groups` those that still have one.
void wait_for_groups(std::vector<int>& groups, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (!keep_running_groups(groups)) {
      // Nothing to watch: the whole grace.
      std::this_thread::sleep_until(deadline);
      return;
    }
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

bool group_runs(int leader) {
  std::vector<int> groups{leader};
  return !keep_running_groups(groups) || !groups.empty();
}

void kill_process_group_now(int leader) noexcept { ::kill(-leader, SIGKILL); }

void reap_child(int pid) noexcept {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace runner
