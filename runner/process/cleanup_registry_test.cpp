/*
 * Exercises the clean-up registry on local registries, so nothing here touches the process's own
 * one. The first cases register plain actions that count or record their runs, then compare the
 * tally after run_all. The later ones spawn real shells, each leading its own process group, and
 * judge the registry by how the leaders died and whether they were still there to reap. Entries
 * are added and removed under a Hold kept in an inner scope, because run_all on the same thread
 * would wait for ever for a hold that thread still has.
 */
#include "runner/process/cleanup_registry.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runner/checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/table_case.hpp"

extern char** environ;

namespace runner {
namespace {

using namespace std::chrono_literals;

// The third action records itself before it throws, so 3 in the result shows that it ran and 4
// that the failure stopped nothing. The second run_all finds the state Done and returns, otherwise
// the list would grow.
RUNNER_CASE(cleanup_registry_runs_registered_actions_once_in_order_and_skips_removed_ones) {
  CleanupRegistry registry;
  std::vector<int> ran;
  {
    CleanupRegistry::Hold hold(registry);
    registry.add_action(hold, [&] { ran.push_back(1); });
    const CleanupRegistry::Id removed = registry.add_action(hold, [&] { ran.push_back(2); });
    registry.add_action(hold, [&] {
      ran.push_back(3);
      throw std::runtime_error("a failed action");
    });
    registry.add_action(hold, [&] { ran.push_back(4); });
    registry.remove(hold, removed);
  }
  registry.run_all();
  registry.run_all();
  RUNNER_EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

// Moving leaves `retired` without a registry, so its retire only runs the release, while `moved`
// also removes the entry. Had that entry survived, cleaned_up would be 11 instead of 1.
RUNNER_CASE(cleanup_registry_retiring_runs_the_release_and_removes_the_entry) {
  CleanupRegistry registry;
  int cleaned_up = 0;
  int released = 0;
  CleanupRegistration retired;
  {
    CleanupRegistry::Hold hold(registry);
    registry.add_action(hold, [&] { ++cleaned_up; });
    retired = CleanupRegistration(registry, registry.add_action(hold, [&] { cleaned_up += 10; }));
  }
  CleanupRegistration moved = std::move(retired);
  retired.retire([&] { ++released; });
  moved.retire([&] { ++released; });
  registry.run_all();
  RUNNER_EXPECT_EQ(released, 2);
  RUNNER_EXPECT_EQ(cleaned_up, 1, "the entry handed over by the move was removed");
}

// `gone` is what the release reports and `registered` whether an entry exists; `kept` and
// `cleaned_up` are the expected return value and number of clean-up runs.
struct Release {
  bool gone;
  bool registered;
  bool kept;
  int cleaned_up;
};

RUNNER_TABLE_CASE(cleanup_registry_a_resource_that_outlives_its_release_stays_for_the_final_clean_up, Release,
                  {
                      {"released", {true, true, false, 0}},
                      {"still_there", {false, true, true, 1}},
                      {"still_there_never_registered", {false, false, false, 0}},
                  }) {
  CleanupRegistry registry;
  int cleaned_up = 0;
  int released = 0;
  CleanupRegistration registration;
  if (row.registered) {
    CleanupRegistry::Hold hold(registry);
    registration = CleanupRegistration(registry, registry.add_action(hold, [&] { ++cleaned_up; }));
  }
  RUNNER_EXPECT_EQ(registration.retire_or_keep([&] {
    ++released;
    return row.gone;
  }),
                   row.kept);
  // retire_or_keep has already emptied the registration, so this must not take away an entry that
  // was kept: in "still_there" run_all still brings cleaned_up to 1.
  registration.retire();
  registry.run_all();
  RUNNER_EXPECT_EQ(released, 1);
  RUNNER_EXPECT_EQ(cleaned_up, row.cleaned_up);
}

RUNNER_CASE(cleanup_registry_waits_for_a_hold_in_progress) {
  CleanupRegistry registry;
  std::atomic<bool> ran{false};
  std::thread runner_thread;
  {
    CleanupRegistry::Hold hold(registry);
    registry.add_action(hold, [&] { ran = true; });
    // The hold exists before this thread starts; once run_all had begun, constructing one would
    // never return. run_all needs its own thread because it blocks until the hold ends.
    runner_thread = std::thread([&] { registry.run_all(); });
    std::this_thread::sleep_for(50ms);
    expect(!ran, "ran while a resource was being registered");
  }
  runner_thread.join();
  RUNNER_EXPECT(ran);
}

// A child `sh -c script` that leads a process group of its own, with its
// standard output on a pipe.
struct Child {
  pid_t pid = -1;
  int output = -1;
};

// Process group 0 in the attributes makes the child's pid the number of its new group, which is
// what add_process_group expects of a leader. Both pipe ends close on exec, so the shell keeps
// only the copy made as its standard output.
Child start_group(const char* script) {
  Child child;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  std::string shell = "sh", option = "-c", text = script;
  char* argv[] = {shell.data(), option.data(), text.data(), nullptr};
  const int error = ::posix_spawnp(&child.pid, "sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (error != 0) throw std::runtime_error("spawn");
  child.output = fds[0];
  return child;
}

// The first line the child writes, without its line end.
std::string first_line(int fd) {
  std::string line;
  // Reading byte by byte takes nothing beyond the line; the call blocks until the script has
  // written, which the cases use to wait for it.
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// Whether `pid` (not a child of this process) still runs; a zombie does not.
bool still_running(pid_t pid) {
  // Polls for about five seconds (500 times 10 ms), since a killed process may take a moment to
  // disappear.
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    // The command name stands in parentheses and may itself contain one, so the state letter is
    // looked for after the last: "7 (sleep) Z" matches ") Z".
    const std::size_t state = text.rfind(')');
    if (state == std::string::npos || text.compare(state, 3, ") Z") == 0) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct GroupScript {
  const char* script;
  int ended_by;
};

// An ignored SIGTERM is inherited by the background sleep, so in the second row the whole group
// lasts until SIGKILL follows the 100 ms grace.
RUNNER_TABLE_CASE(cleanup_registry_ends_process_groups_with_term_then_kill_before_the_actions_and_never_reaps,
                  GroupScript,
                  {
                      {"ends_on_term", {"sleep 60 & echo $!; wait", SIGTERM}},
                      {"ignores_term", {"trap '' TERM; sleep 60 & echo $!; wait", SIGKILL}},
                  }) {
  CleanupRegistry registry(100ms);
  Child child = start_group(row.script);
  const pid_t background = std::stoi(first_line(child.output));
  bool ended_before_action = false;
  {
    CleanupRegistry::Hold hold(registry);
    registry.add_process_group(hold, child.pid);
    registry.add_action(hold, [&] {
      siginfo_t info{};
      // WNOWAIT leaves the ended leader unreaped for the waitpid below, and WNOHANG leaves si_pid
      // at 0 if it still runs.
      ended_before_action = ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                            info.si_pid == child.pid;
    });
  }
  registry.run_all();
  RUNNER_EXPECT(ended_before_action);
  int status = 0;
  RUNNER_CHECK_EQ(::waitpid(child.pid, &status, 0), child.pid, "the leader was left for its owner to reap");
  RUNNER_CHECK(WIFSIGNALED(status));
  RUNNER_EXPECT_EQ(WTERMSIG(status), row.ended_by);
  expect(!still_running(background), "the rest of the group ended too");
  ::close(child.output);
}

RUNNER_CASE(cleanup_registry_killing_at_once_reaches_every_registered_group_and_forbids_reaping_afterwards) {
  CleanupRegistry registry;
  // More groups than one block of slots, and every other one removed before
  // the kill: only the registered ones die.
  constexpr int kGroups = 70;
  std::vector<Child> children;
  std::vector<CleanupRegistry::Id> ids;
  for (int i = 0; i < kGroups; ++i) {
    children.push_back(start_group("trap '' TERM; echo ready; exec sleep 60"));
    // Once "ready" arrives the trap is in place, and the ignored signal stays ignored across exec.
    first_line(children.back().output);
    CleanupRegistry::Hold hold(registry);
    ids.push_back(registry.add_process_group(hold, children.back().pid));
  }
  // With 64 slots to a block, groups 64 to 69 sit in a second one, so the kill must follow the
  // link to reach 65, 67 and 69.
  for (int i = 0; i < kGroups; i += 2) {
    CleanupRegistry::Hold hold(registry);
    expect(registry.remove_process_group(hold, ids[i]), "no kill has begun");
  }
  registry.kill_process_groups_now();
  for (int i = 0; i < kGroups; ++i) {
    const auto group = note("group ", i);
    if (i % 2 == 0) {
      siginfo_t info{};
      RUNNER_CHECK_EQ(::waitid(P_PID, static_cast<id_t>(children[i].pid), &info, WEXITED | WNOHANG), 0);
      RUNNER_EXPECT_EQ(info.si_pid, 0, "a removed group was left alone");
      ::kill(children[i].pid, SIGKILL);
    }
    int status = 0;
    RUNNER_CHECK_EQ(::waitpid(children[i].pid, &status, 0), children[i].pid);
    RUNNER_CHECK(WIFSIGNALED(status));
    RUNNER_EXPECT_EQ(WTERMSIG(status), SIGKILL);
    ::close(children[i].output);
  }
  CleanupRegistry::Hold hold(registry);
  // The entry is still registered, but the kill has set its flag, so removal answers that the
  // leader must not be reaped.
  expect(!registry.remove_process_group(hold, ids[1]), "the kill may still reach the group");
}

}  // namespace
}  // namespace runner
