/*
 * Checks sandbox homes from the outside: the exact settings bytes, what a tool run in a home sees,
 * the layout and removal of a home, creation from several threads, and the position each failing
 * step reports. Cases that need working homes use a ScratchContext, whose TMPDIR points at a
 * private folder, so its entries show which homes exist. Fake tools chosen through KIVO_BINARY
 * print what they were given, and the cases compare that output byte for byte.
 */
#include "sandbox_home.hpp"

#include <sys/stat.h>

#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "environment.hpp"
#include "paths.hpp"
#include "test_support.hpp"
#include "tool_command.hpp"
#include "runner/expression_checks.hpp"

namespace golden {
namespace {

using test_support::ending_of;
using test_support::fake_tool;
using test_support::RunOutcome;
using test_support::ScratchContext;
using test_support::ScratchDir;

RUNNER_CASE(sandbox_home_settings_file_names_the_default_tool_exactly) {
  // Spelled out as a literal, so a change in settings_json cannot alter both sides of the
  // comparison.
  const std::string expected =
      "{\"env\":{\"KIVO\":\"" GOLDEN_PROJECT_ROOT "/target/debug/kivo.exe\",\"LIVE\":\"" GOLDEN_PROJECT_ROOT
      "/target/debug/kivo.exe live\"},\"hooks\":{}}";
  RUNNER_EXPECT_EQ(settings_json(slash_text(default_tool_path())), expected);
  RUNNER_EXPECT_EQ(settings_json("C:/work/proj/target/debug/kivo.exe"),
                   "{\"env\":{\"KIVO\":\"C:/work/proj/target/debug/kivo.exe\",\"LIVE\":\"C:/work/proj/target/debug/"
                   "kivo.exe live\"},\"hooks\":{}}");
}

RUNNER_CASE(sandbox_home_tool_sees_settings_bytes_and_empty_kivory_whatever_kivo_binary_says) {
  ScratchContext scratch(default_tool_path());
  // Set before the home is made, to show that the settings still name the default tool while
  // another program is the one that runs.
  scratch.environment().set("KIVO_BINARY", fake_tool("print_settings.sh"));
  SandboxHome home = sandbox_home(scratch.context());
  RunOutcome result = runner::golden::run(tool_command(home, scratch.context()));
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->stdout_bytes, settings_json(slash_text(default_tool_path())));
  // The output ends with the closing braces, so the settings file has no newline at its end.
  RUNNER_EXPECT_EQ(result->stdout_bytes.substr(result->stdout_bytes.size() - 2), "}}");
  RUNNER_EXPECT_EQ(result->stdout_bytes.find('\\'), std::string::npos);

  // The home is reused and only the variable changes, so the second run shows that tool_command
  // reads the environment on each call.
  scratch.environment().set("KIVO_BINARY", fake_tool("report_run.sh"));
  result = runner::golden::run(tool_command(home, scratch.context()).arg("setup").arg("testid"));
  RUNNER_CHECK(result.ok());
  const std::string reported = fake_tool("report_run.sh");
  // KIVO and LIVE in the tool's environment follow KIVO_BINARY, unlike the settings file, which
  // keeps the default path. The empty brackets stand for an empty kivory directory and no input.
  RUNNER_EXPECT_EQ(result->stdout_bytes, "arg=setup\narg=testid\nHOME=" + home.path().native() + "\nKIVO=" + reported +
                                             "\nLIVE=" + reported + " live\nkivory=[]\nstdin=[]\n");
}

RUNNER_CASE(sandbox_home_fresh_home_is_private_and_laid_out) {
  ScratchContext scratch(default_tool_path());
  // Outlives the block, so the path can still be checked once the home's owner is destroyed.
  std::filesystem::path kept;
  {
    SandboxHome home = sandbox_home(scratch.context());
    kept = home.path();
    RUNNER_EXPECT_EQ(kept.parent_path(), scratch.homes());
    // Matches a name such as .tmpA1b2C3: the prefix and exactly six letters or digits.
    RUNNER_EXPECT(std::regex_match(kept.filename().native(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")));
    struct stat info {};
    RUNNER_CHECK_EQ(::stat(kept.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner and
    // none for others.
    RUNNER_EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The two entries are kivory and settings.json; the count would catch a stray third.
    RUNNER_EXPECT_EQ(test_support::entries_of(kept / ".claude").size(), 2u);
    RUNNER_EXPECT(std::filesystem::is_directory(kept / ".claude/kivory"));
    RUNNER_EXPECT(std::filesystem::is_empty(kept / ".claude/kivory"));
    RUNNER_EXPECT(std::filesystem::is_regular_file(kept / ".claude/settings.json"));
  }
  RUNNER_EXPECT(!(std::filesystem::exists(kept)));
}

RUNNER_CASE(sandbox_home_many_threads_get_distinct_homes_and_leave_none_behind) {
  ScratchContext scratch(default_tool_path());
  constexpr int kThreads = 16;
  constexpr int kHomesEach = 12;
  std::mutex lock;
  std::set<std::filesystem::path> seen;
  int failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Keeps this thread's homes alive together until it ends. Declared before the guard below,
      // so the lock is released first and the homes are removed outside it.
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
        // A path given out twice would enter the set once and leave the final count short.
        if (std::filesystem::exists(home.path() / ".claude/settings.json")) seen.insert(home.path());
      }
    });
  }
  // After the joins no thread touches the counters, so they are read without the lock, and every
  // thread's homes have already been destroyed.
  for (std::thread& thread : threads) thread.join();
  RUNNER_EXPECT_EQ(failures, 0);
  // 16 threads with 12 homes each must give 192 different paths.
  RUNNER_EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kHomesEach));
  RUNNER_EXPECT(test_support::entries_of(scratch.homes()).empty());
}

RUNNER_CASE(sandbox_home_each_failing_step_ends_the_case_at_its_position) {
  ScratchDir dir;
  // TMPDIR names a directory that was never created, so making the sandbox fails before
  // prepare_home is reached.
  MapEnvironment missing_temp({{"TMPDIR", (dir.path() / "absent").native()}});
  CaseContext context{&missing_temp, dir.path(), default_tool_path(), "bash"};
  test_support::Ending no_home = ending_of([&] { sandbox_home(context); });
  RUNNER_EXPECT_EQ(no_home.message, "unexpected error: os error 2 (NotFound): No such file or directory");
  RUNNER_EXPECT_EQ(no_home.file, "tests\\golden_kivo");
  RUNNER_EXPECT_EQ(no_home.line, 33u);
  RUNNER_EXPECT_EQ(no_home.column, 35u);

  const std::filesystem::path blocked = dir.subdir("blocked");
  // A regular file takes the place of .claude, so no directory can be made below it and the first
  // step of prepare_home fails.
  RUNNER_CHECK(write_file(blocked / ".claude", "not a directory").ok());
  test_support::Ending no_kivory = ending_of([&] { prepare_home(blocked, default_tool_path()); });
  RUNNER_EXPECT_EQ(no_kivory.message, "unexpected error: os error 20 (NotADirectory): Not a directory");
  RUNNER_EXPECT_EQ(no_kivory.line, 35u);
  RUNNER_EXPECT_EQ(no_kivory.column, 56u);

  const std::filesystem::path occupied = dir.subdir("occupied");
  // A directory stands where the settings file belongs: the kivory step succeeds and only the
  // write fails, which gives the second position.
  std::filesystem::create_directories(occupied / ".claude/settings.json");
  test_support::Ending no_settings = ending_of([&] { prepare_home(occupied, default_tool_path()); });
  RUNNER_EXPECT_EQ(no_settings.message, "unexpected error: os error 21 (IsADirectory): Is a directory");
  RUNNER_EXPECT_EQ(no_settings.line, 44u);
  RUNNER_EXPECT_EQ(no_settings.column, 65u);
}

RUNNER_CASE(environment_temporary_directory_comes_from_tmpdir_when_set) {
  struct Row {
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  // An unset variable and an empty one both fall back to /tmp; the nullopt row leaves TMPDIR out
  // of the map altogether.
  const std::vector<Row> rows = {{std::nullopt, "/tmp"}, {"", "/tmp"}, {"/var/scratch", "/var/scratch"}};
  for (const Row& row : rows) {
    MapEnvironment environment;
    if (row.tmpdir) environment.set("TMPDIR", *row.tmpdir);
    RUNNER_EXPECT_EQ(system_temp_dir(environment).native(), row.expected);
  }
}

}  // namespace
}  // namespace golden
