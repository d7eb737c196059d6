#include "tests/golden_kivo/sandbox_home.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "runner/support/environment.hpp"
#include "tests/golden_kivo/paths.hpp"
#include "tests/golden_kivo/test_support.hpp"
#include "tests/golden_kivo/tool_command.hpp"

namespace golden {
namespace {

using test_support::ending_of;
using test_support::fake_tool;
using test_support::ScratchContext;
using test_support::ScratchDir;

TEST(SandboxHome, SettingsFileNamesTheDefaultToolExactly) {
  const std::string expected = "{\"env\":{\"KIVO\":\"" GOLDEN_PROJECT_ROOT "/target/debug/kivo.exe\",\"LIVE\":\"" GOLDEN_PROJECT_ROOT
                               "/target/debug/kivo.exe live\"},\"hooks\":{}}";
  EXPECT_EQ(settings_json(slash_text(default_tool_path())), expected);
  EXPECT_EQ(settings_json("C:/work/proj/target/debug/kivo.exe"),
            "{\"env\":{\"KIVO\":\"C:/work/proj/target/debug/kivo.exe\",\"LIVE\":\"C:/work/proj/target/debug/"
            "kivo.exe live\"},\"hooks\":{}}");
}

TEST(SandboxHome, ToolSeesSettingsBytesAndEmptyKivoryWhateverKivoBinarySays) {
  ScratchContext scratch(default_tool_path());
  scratch.environment().set("KIVO_BINARY", fake_tool("print_settings.sh"));
  SandboxHome home = sandbox_home(scratch.context());
  RunResult result = run(tool_command(home, scratch.context()));
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.stdout_bytes, settings_json(slash_text(default_tool_path())));
  EXPECT_EQ(result.output.stdout_bytes.substr(result.output.stdout_bytes.size() - 2), "}}");
  EXPECT_EQ(result.output.stdout_bytes.find('\\'), std::string::npos);

  scratch.environment().set("KIVO_BINARY", fake_tool("report_run.sh"));
  result = run(tool_command(home, scratch.context()).arg("setup").arg("testid"));
  ASSERT_EQ(result.error, 0);
  const std::string reported = fake_tool("report_run.sh");
  EXPECT_EQ(result.output.stdout_bytes, "arg=setup\narg=testid\nHOME=" + home.path().native() + "\nKIVO=" +
                                             reported + "\nLIVE=" + reported + " live\nkivory=[]\nstdin=[]\n");
}

TEST(SandboxHome, FreshHomeIsPrivateAndLaidOut) {
  ScratchContext scratch(default_tool_path());
  std::filesystem::path kept;
  {
    SandboxHome home = sandbox_home(scratch.context());
    kept = home.path();
    EXPECT_EQ(kept.parent_path(), scratch.homes());
    EXPECT_TRUE(std::regex_match(kept.filename().native(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")));
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(test_support::entries_of(kept / ".claude").size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(kept / ".claude/kivory"));
    EXPECT_TRUE(std::filesystem::is_empty(kept / ".claude/kivory"));
    EXPECT_TRUE(std::filesystem::is_regular_file(kept / ".claude/settings.json"));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(SandboxHome, ManyThreadsGetDistinctHomesAndLeaveNoneBehind) {
  ScratchContext scratch(default_tool_path());
  constexpr int kThreads = 16;
  constexpr int kHomesEach = 12;
  std::mutex lock;
  std::set<std::filesystem::path> seen;
  int failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<SandboxHome> homes;
      for (int i = 0; i < kHomesEach; ++i) {
        try {
          homes.push_back(sandbox_home(scratch.context()));
        } catch (const runner::CaseFailure&) {
          std::lock_guard<std::mutex> guard(lock);
          ++failures;
        }
      }
      std::lock_guard<std::mutex> guard(lock);
      for (const SandboxHome& home : homes) {
        if (std::filesystem::exists(home.path() / ".claude/settings.json")) seen.insert(home.path());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kHomesEach));
  EXPECT_TRUE(test_support::entries_of(scratch.homes()).empty());
}

TEST(SandboxHome, EachFailingStepEndsTheCaseAtItsPosition) {
  ScratchDir dir;
  runner::MapEnvironment missing_temp({{"TMPDIR", (dir.path() / "absent").native()}});
  CaseContext context{&missing_temp, dir.path(), default_tool_path(), "bash"};
  test_support::Ending no_home = ending_of([&] { sandbox_home(context); });
  EXPECT_EQ(no_home.message, "unexpected error: os error 2 (NotFound): No such file or directory");
  EXPECT_EQ(no_home.file, "tests\\golden_kivo");
  EXPECT_EQ(no_home.line, 33u);
  EXPECT_EQ(no_home.column, 35u);

  const std::filesystem::path blocked = dir.subdir("blocked");
  ASSERT_EQ(write_file(blocked / ".claude", "not a directory"), 0);
  test_support::Ending no_kivory = ending_of([&] { prepare_home(blocked, default_tool_path()); });
  EXPECT_EQ(no_kivory.message, "unexpected error: os error 20 (NotADirectory): Not a directory");
  EXPECT_EQ(no_kivory.line, 35u);
  EXPECT_EQ(no_kivory.column, 56u);

  const std::filesystem::path occupied = dir.subdir("occupied");
  std::filesystem::create_directories(occupied / ".claude/settings.json");
  test_support::Ending no_settings = ending_of([&] { prepare_home(occupied, default_tool_path()); });
  EXPECT_EQ(no_settings.message, "unexpected error: os error 21 (IsADirectory): Is a directory");
  EXPECT_EQ(no_settings.line, 44u);
  EXPECT_EQ(no_settings.column, 65u);
}

TEST(SandboxHome, RemovalNeverFollowsLinksOutOfTheHome) {
  ScratchDir dir;
  const std::filesystem::path outside = dir.subdir("outside");
  ASSERT_EQ(write_file(outside / "keep.txt", "precious"), 0);
  std::filesystem::path kept;
  {
    SandboxHome home(dir.subdir("home"));
    kept = home.path();
    std::filesystem::create_directories(kept / "deep/er/still");
    ASSERT_EQ(write_file(kept / "deep/er/still/file", "x"), 0);
    std::filesystem::create_directory_symlink(outside, kept / "deep/link_to_outside");
    std::filesystem::create_symlink(outside / "keep.txt", kept / "link_to_file");
    std::filesystem::create_directory(kept / "locked");
    std::filesystem::permissions(kept / "locked", std::filesystem::perms::none);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(kept)));
  EXPECT_EQ(test_support::read_bytes(outside / "keep.txt"), "precious");
}

TEST(SandboxHome, MovingHandsOverOwnership) {
  ScratchDir dir;
  SandboxHome first(dir.subdir("first"));
  const std::filesystem::path first_path = first.path();
  SandboxHome second(std::move(first));
  EXPECT_TRUE(first.path().empty());
  EXPECT_EQ(second.path(), first_path);
  EXPECT_TRUE(std::filesystem::exists(first_path));
  second = SandboxHome(dir.subdir("third"));
  EXPECT_FALSE(std::filesystem::exists(first_path)) << "the home that was replaced is removed";
}

TEST(TempDir, TemporaryDirectoryComesFromTmpdirWhenSet) {
  struct Row {
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  const std::vector<Row> rows = {{std::nullopt, "/tmp"}, {"", "/tmp"}, {"/var/scratch", "/var/scratch"}};
  for (const Row& row : rows) {
    runner::MapEnvironment environment;
    if (row.tmpdir) environment.set("TMPDIR", *row.tmpdir);
    EXPECT_EQ(system_temp_dir(environment).native(), row.expected);
  }
}

TEST(TempDir, RelativeParentIsMadeAbsolute) {
  TempDir created = create_temp_dir(".");
  ASSERT_EQ(created.error, 0);
  EXPECT_TRUE(created.path.is_absolute());
  EXPECT_EQ(created.path.parent_path(), std::filesystem::current_path() / ".");
  remove_tree(created.path);
  EXPECT_FALSE(std::filesystem::exists(created.path));
}

}  // namespace
}  // namespace golden
