#include "tests/golden_kivo/temp_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <fstream>

#include "runner/threads/case_thread.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "tests/golden_kivo/sandbox_home.hpp"
#include "tests/golden_kivo/test_support.hpp"

namespace golden {
namespace {

using test_support::ScratchDir;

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
  ASSERT_TRUE(spawned.thread) << "error " << spawned.error;
  spawned.thread->join();
}

TEST(RemoveTree, DeepChainGoesOnACaseStackWithoutFollowingALinkOut) {
  ScratchDir dir;
  const std::filesystem::path outside = dir.subdir("outside");
  ASSERT_EQ(write_file(outside / "keep.txt", "precious"), 0);
  const std::filesystem::path home = dir.subdir("home");
  make_chain(home, 20000, 10000, outside);

  int result = -1;
  on_case_thread([&] { result = remove_tree(home); });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home)));
  EXPECT_EQ(test_support::read_bytes(outside / "keep.txt"), "precious");
}

// Lowers the limit of open descriptors so that exactly `more` can still be
// opened; the old limit comes back on destruction.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int more) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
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

TEST(RemoveTree, FailureIsReportedAndLeavesTheRest) {
  ScratchDir dir;
  const std::filesystem::path home = dir.subdir("home");
  std::filesystem::create_directories(home / "a/b");
  {
    // The home itself opens; listing it needs one descriptor more.
    DescriptorLimit limit(1);
    EXPECT_EQ(remove_tree(home), EMFILE);
  }
  EXPECT_TRUE(std::filesystem::exists(home / "a/b"));

  const std::filesystem::path messages = dir.path() / "stderr.txt";
  {
    StandardErrorToFile redirect(messages);
    SandboxHome owner(home);
    DescriptorLimit limit(1);
    owner = SandboxHome(dir.subdir("next"));
  }
  EXPECT_EQ(test_support::read_bytes(messages), "warning: could not remove the sandbox home " + home.native() +
                                                    ": os error 24 (Other): Too many open files\n");
  EXPECT_EQ(remove_tree(home), 0);
  EXPECT_FALSE(std::filesystem::exists(home));
}

TEST(RemoveTree, GoesOnWithTwoFreeDescriptors) {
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
    ScratchDir dir;
    const std::filesystem::path outside = dir.subdir("outside");
    const std::filesystem::path home = dir.subdir("home");
    make_chain(home, row.depth, row.link_level, outside);
    std::filesystem::create_directories(home / "d/wide/er");
    std::filesystem::create_directories(home / "d/wider");
    int result = -1;
    {
      DescriptorLimit limit(2);
      result = remove_tree(home);
    }
    EXPECT_EQ(result, 0) << row.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home))) << row.name;
    EXPECT_TRUE(std::filesystem::exists(outside)) << row.name;
  }
}

TEST(SandboxHome, AHomeLeftByItsCaseGoesInTheFinalCleanUpWhichAloneWarns) {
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
    ScratchDir dir;
    const std::filesystem::path home = dir.subdir("home");
    std::filesystem::create_directories(home / "a/b");
    runner::CleanupRegistry registry;
    runner::CleanupRegistration registration;
    {
      runner::CleanupRegistry::Hold hold(registry);
      registration = runner::CleanupRegistration(registry, registry.add_action(hold, [home] { remove_home(home); }));
    }
    std::optional<SandboxHome> owner(std::in_place, home, std::move(registration));
    const std::filesystem::path at_case_end = dir.path() / "case_end.txt";
    {
      StandardErrorToFile redirect(at_case_end);
      DescriptorLimit limit(1);
      owner.reset();
    }
    EXPECT_EQ(test_support::read_bytes(at_case_end), "") << row.name;
    EXPECT_TRUE(std::filesystem::exists(home / "a/b")) << row.name;

    const std::filesystem::path at_run_end = dir.path() / "run_end.txt";
    {
      StandardErrorToFile redirect(at_run_end);
      std::optional<DescriptorLimit> limit;
      if (row.short_at_the_end) limit.emplace(1);
      registry.run_all();
    }
    EXPECT_EQ(std::filesystem::exists(home), row.left) << row.name;
    EXPECT_EQ(test_support::read_bytes(at_run_end),
              row.left ? "warning: could not remove the sandbox home " + home.native() +
                             ": os error 24 (Other): Too many open files\n"
                       : "")
        << row.name;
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

TEST(CreateTempDir, RemovesTheFoldersOfEndedOwnersOnlyAndReleasesItsOwn) {
  ScratchDir dir;
  const std::filesystem::path parent = dir.subdir("homes");
  // The one in use first: a child's own first call removes what it finds
  // abandoned.
  const MadeByChild in_use = make_in_child(parent, true);
  const MadeByChild abandoned = make_in_child(parent, false);
  int status = 0;
  ::waitpid(abandoned.pid, &status, 0);
  ::close(abandoned.keep_alive);
  ASSERT_TRUE(std::filesystem::is_directory(parent / abandoned.name));
  ASSERT_TRUE(std::filesystem::exists(parent / (abandoned.name + ".lock")));

  TempDir own = create_temp_dir(parent);
  ASSERT_EQ(own.error, 0);
  // A forked child draws the same names as its parent, so the new folder
  // may take the abandoned one's name; what was in it has gone all the same.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(parent)) left.insert(entry.path().filename());
  const std::string own_name = own.path.filename();
  EXPECT_EQ(left, (std::set<std::string>{in_use.name, in_use.name + ".lock", own_name, own_name + ".lock"}));
  EXPECT_TRUE(std::filesystem::exists(parent / in_use.name / "left"));
  EXPECT_FALSE(std::filesystem::exists(own.path / "left"));
  ::close(in_use.keep_alive);
  ::waitpid(in_use.pid, &status, 0);

  // Removing its own folder removes its lock file too.
  EXPECT_EQ(remove_tree(own.path), 0);
  EXPECT_FALSE(std::filesystem::exists(own.path.native() + ".lock"));
}

}  // namespace
}  // namespace golden
