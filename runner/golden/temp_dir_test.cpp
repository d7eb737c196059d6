#include "runner/golden/temp_dir.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "runner/death_checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/skip.hpp"
#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/golden/sandbox_state.hpp"
#include "runner/note.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/threads/case_thread.hpp"

namespace runner::golden {
namespace {

using test_support::Scratch;

// Makes and returns the folder <scratch>/<name>.
// These cases build a tree, then change the process's descriptor limit in a
// child forked mid-way that works on that tree. The thread sanitizer does not
// support forking a process that runs threads; its replacement, re-running
// the case in a new process, repeats the set-up, which these trees refuse.
void skip_under_the_thread_sanitizer() {
#if defined(__SANITIZE_THREAD__)
  runner::skip("the thread sanitizer does not support forking; a re-run would build the trees again");
#endif
}

std::filesystem::path subdir(const Scratch& scratch, const std::string& name) {
  std::filesystem::create_directories(scratch / name);
  return scratch / name;
}

// Every byte of the file at `path`; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& path) { return read_file(path).value_or(std::string()); }

constexpr std::size_t kDefaultCaseStack = 2 * 1024 * 1024;

// Builds a chain of `depth` directories named "d" under `top`, one level at
// a time through descriptors; at level `link_level` it also puts a file and
// a symbolic link to `outside`.
void make_chain(const std::filesystem::path& top, int depth, int link_level, const std::filesystem::path& outside) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 1; fd >= 0 && level <= depth; ++level) {
    if (::mkdirat(fd, "d", 0700) != 0) break;
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    if (level == link_level) {
      const int file = ::openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (file >= 0) ::close(file);
      if (::symlinkat(outside.c_str(), fd, "out") != 0) break;
    }
    if (level == depth) {
      ::close(fd);
      return;
    }
  }
  if (fd >= 0) ::close(fd);
  throw std::runtime_error("cannot build the chain: " + std::to_string(errno));
}

// Runs `work` on a case thread with the stack a case gets by default.
void on_case_thread(std::function<void()> work) {
  runner::SpawnResult spawned = runner::spawn_case_thread("deep_removal", kDefaultCaseStack, std::move(work));
  runner::check(spawned.thread != nullptr, "error " + std::to_string(spawned.error));
  spawned.thread->join();
}

RUNNER_CASE(remove_tree_deep_chain_goes_on_a_case_stack_without_following_a_link_out) {
  Scratch dir;
  const std::filesystem::path outside = subdir(dir, "outside");
  RUNNER_CHECK_EQ(write_file(outside / "keep.txt", "precious"), 0);
  const std::filesystem::path home = subdir(dir, "home");
  make_chain(home, 20000, 10000, outside);

  int result = -1;
  on_case_thread([&] { result = remove_tree(home); });
  RUNNER_EXPECT_EQ(result, 0);
  RUNNER_EXPECT(!(std::filesystem::exists(std::filesystem::symlink_status(home))));
  RUNNER_EXPECT_EQ(read_bytes(outside / "keep.txt"), "precious");
}

// Lowers the limit of open descriptors so that exactly `more` can still be
// opened, after closing every descriptor above the standard ones (it is
// made in a child only); the old limit comes back on destruction.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int more) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // Only the standard descriptors stay open, so that the free ones are
    // the lowest numbers and no hole among them counts as free.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) ::close(fd);
    const int lowest_free = ::dup(STDIN_FILENO);
    ::close(lowest_free);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free + more);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit saved_{};
};

// Sends what is written to descriptor 2 into a file while it lives.
class StandardErrorToFile {
 public:
  explicit StandardErrorToFile(const std::filesystem::path& file) : saved_(::dup(STDERR_FILENO)) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StandardErrorToFile() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StandardErrorToFile(const StandardErrorToFile&) = delete;
  StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;

 private:
  int saved_;
};

// A sandbox that owns the existing folder `path`, with a clean-up entry when
// one is given.
Sandbox owning(const std::filesystem::path& path, CleanupRegistration registration = {}) {
  return Sandbox::State::adopt(std::make_unique<Sandbox::State>(path, std::move(registration)));
}

// Descriptor limits and descriptor 2 are the process's: the steps that
// change them run in a child, which tells what it saw by its exit status.
RUNNER_CASE(remove_tree_failure_is_reported_and_leaves_the_rest) {
  skip_under_the_thread_sanitizer();
  Scratch dir;
  const std::filesystem::path home = subdir(dir, "home");
  std::filesystem::create_directories(home / "a/b");
  // The home itself opens; listing it needs one descriptor more.
  runner::check_exits(EMFILE, [&] {
    DescriptorLimit limit(1);
    std::_Exit(remove_tree(home));
  });
  RUNNER_EXPECT(std::filesystem::exists(home / "a/b"));

  const std::filesystem::path messages = dir.path() / "stderr.txt";
  const std::filesystem::path next = subdir(dir, "next");
  runner::check_exits(0, [&] {
    StandardErrorToFile redirect(messages);
    Sandbox owner = owning(home);
    DescriptorLimit limit(1);
    owner = owning(next);
    std::_Exit(0);
  });
  RUNNER_EXPECT_EQ(read_bytes(messages), "warning: could not remove the sandbox home " + home.native() +
                                             ": os error 24 (Other): Too many open files\n");
  RUNNER_EXPECT_EQ(remove_tree(home), 0);
  RUNNER_EXPECT(!(std::filesystem::exists(home)));
}

RUNNER_CASE(remove_tree_goes_on_with_two_free_descriptors) {
  skip_under_the_thread_sanitizer();
  struct Row {
    const char* name;
    int depth;
    int link_level;
  };
  const Row rows[] = {
      {"a few levels", 3, 2},
      {"five thousand levels", 5000, 2500},
  };
  for (const Row& row : rows) {
    Scratch dir;
    const std::filesystem::path outside = subdir(dir, "outside");
    const std::filesystem::path home = subdir(dir, "home");
    make_chain(home, row.depth, row.link_level, outside);
    std::filesystem::create_directories(home / "d/wide/er");
    std::filesystem::create_directories(home / "d/wider");
    runner::expect_exits(0, [&] {
      DescriptorLimit limit(2);
      std::_Exit(remove_tree(home));
    });
    runner::expect(!(std::filesystem::exists(std::filesystem::symlink_status(home))), row.name);
    runner::expect(std::filesystem::exists(outside), row.name);
  }
}

RUNNER_CASE(sandbox_a_folder_left_by_its_case_goes_in_the_final_clean_up_which_alone_warns) {
  skip_under_the_thread_sanitizer();
  struct Row {
    const char* name;
    bool short_at_the_end;
    bool left;
  };
  const Row rows[] = {
      {"descriptors free again at the end", false, false},
      {"descriptors still short at the end", true, true},
  };
  for (const Row& row : rows) {
    Scratch dir;
    const std::filesystem::path home = subdir(dir, "home");
    auto trace = runner::note(row.name);
    std::filesystem::create_directories(home / "a/b");
    const std::filesystem::path at_case_end = dir.path() / "case_end.txt";
    const std::filesystem::path at_run_end = dir.path() / "run_end.txt";
    const std::filesystem::path left_at_case_end = dir.path() / "left_at_case_end";
    // The whole run, from the case's end to the final clean-up, in a child.
    runner::expect_exits(0, [&] {
      CleanupRegistry registry;
      CleanupRegistration registration;
      {
        CleanupRegistry::Hold hold(registry);
        registration =
            CleanupRegistration(registry, registry.add_action(hold, [home] { remove_sandbox_folder(home); }));
      }
      std::optional<Sandbox> owner(owning(home, std::move(registration)));
      {
        StandardErrorToFile redirect(at_case_end);
        DescriptorLimit limit(1);
        owner.reset();
      }
      if (std::filesystem::exists(home / "a/b")) std::ofstream(left_at_case_end) << "left";
      StandardErrorToFile redirect(at_run_end);
      std::optional<DescriptorLimit> limit;
      if (row.short_at_the_end) limit.emplace(1);
      registry.run_all();
      std::_Exit(0);
    });
    RUNNER_EXPECT_EQ(read_bytes(at_case_end), "", row.name);
    runner::expect(std::filesystem::exists(left_at_case_end), "the folder stays at the case's end");
    RUNNER_EXPECT_EQ(std::filesystem::exists(home), row.left, row.name);
    RUNNER_EXPECT_EQ(read_bytes(at_run_end),
                     row.left ? "warning: could not remove the sandbox home " + home.native() +
                                    ": os error 24 (Other): Too many open files\n"
                              : "",
                     row.name);
  }
}

// Makes a temporary folder in `parent` in a child process, which tells its
// name through a pipe; with `stay`, the child lives until the returned
// descriptor is closed, else it ends at once without removing the folder,
// as a killed run would.
struct MadeByChild {
  pid_t pid;
  int keep_alive;
  std::string name;
};

MadeByChild make_in_child(const std::filesystem::path& parent, bool stay) {
  int report[2];
  int hold[2];
  if (::pipe(report) != 0 || ::pipe(hold) != 0) throw std::runtime_error("no pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::close(hold[1]);
    TempDir made = create_temp_dir(parent);
    const std::string name = made.path.filename().native();
    if (made.error != 0 || ::write(report[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) {
      ::_exit(1);
    }
    ::close(report[1]);
    std::ofstream(made.path / "left") << "left";
    char byte;
    if (stay) (void)::read(hold[0], &byte, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(hold[0]);
  char name[64] = {};
  const ssize_t n = ::read(report[0], name, sizeof name - 1);
  ::close(report[0]);
  if (n <= 0) throw std::runtime_error("the child made no folder");
  return MadeByChild{pid, hold[1], std::string(name, static_cast<std::size_t>(n))};
}

RUNNER_CASE(create_temp_dir_removes_the_folders_of_ended_owners_only_and_releases_its_own) {
  Scratch dir;
  const std::filesystem::path parent = subdir(dir, "homes");
  // The one in use first: a child's own first call removes what it finds
  // abandoned.
  const MadeByChild in_use = make_in_child(parent, true);
  const MadeByChild abandoned = make_in_child(parent, false);
  int status = 0;
  ::waitpid(abandoned.pid, &status, 0);
  ::close(abandoned.keep_alive);
  RUNNER_CHECK(std::filesystem::is_directory(parent / abandoned.name));
  RUNNER_CHECK(std::filesystem::exists(parent / (abandoned.name + ".lock")));

  TempDir own = create_temp_dir(parent);
  RUNNER_CHECK_EQ(own.error, 0);
  // A forked child draws the same names as its parent, so the new folder
  // may take the abandoned one's name; what was in it has gone all the same.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(parent)) left.insert(entry.path().filename());
  const std::string own_name = own.path.filename();
  RUNNER_EXPECT_EQ(left, (std::set<std::string>{in_use.name, in_use.name + ".lock", own_name, own_name + ".lock"}));
  RUNNER_EXPECT(std::filesystem::exists(parent / in_use.name / "left"));
  RUNNER_EXPECT(!(std::filesystem::exists(own.path / "left")));
  ::close(in_use.keep_alive);
  ::waitpid(in_use.pid, &status, 0);

  // Removing its own folder removes its lock file too.
  RUNNER_EXPECT_EQ(remove_tree(own.path), 0);
  RUNNER_EXPECT(!(std::filesystem::exists(own.path.native() + ".lock")));
}

}  // namespace
}  // namespace runner::golden
