#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"

namespace runner::golden {
namespace {

using namespace std::chrono_literals;
using test_support::failure_of;
using test_support::Scratch;

Command shell(std::string script) { return Command{"bash", {"-c", std::move(script)}, {}}; }

TEST(RunProgram, InputWorkingFolderAndRemovedEnvironmentReachTheProgram) {
  Scratch folder;
  ::setenv("GOLDEN_TEST_REMOVED", "still here", 1);
  ::setenv("GOLDEN_TEST_KEPT", "kept", 1);
  Command command = shell("pwd; cat; echo \"${GOLDEN_TEST_REMOVED-gone} $GOLDEN_TEST_KEPT\"");
  command.working_dir = folder.path();
  command.input = std::string(300000, 'i') + "\n";
  command.unset_environment = {"GOLDEN_TEST_REMOVED"};
  const RunResult result = run(command);
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.stdout_bytes, folder.path().native() + "\n" + command.input + "gone kept\n");
}

TEST(RunProgram, AProgramThatStopsReadingItsInputEarlyIsNoError) {
  Command command = shell("head -c 1 >/dev/null; echo read");
  command.input = std::string(1 << 20, 'x');
  const RunResult result = run(command);
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.stdout_bytes, "read\n");
}

TEST(RunProgram, TheTimeLimitEndsTheGroupEvenWhenItIgnoresSigterm) {
  // The program and a child it left hold the output open and ignore
  // SIGTERM: only SIGKILL to the whole group ends the run.
  Command command = shell("trap '' TERM; (trap '' TERM; sleep 60) & echo started; sleep 60");
  command.time_limit = 200ms;
  const RunResult result = run(command);
  ASSERT_EQ(result.error, 0);
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.output.signal, SIGKILL);
  EXPECT_EQ(result.output.exit_code, -1);
  EXPECT_EQ(result.output.stdout_bytes, "started\n");

  EXPECT_EQ(failure_of([&] { run_or_fail(command); }),
            "bash -c 'trap '\\'''\\'' TERM; (trap '\\'''\\'' TERM; sleep 60) & echo started; sleep 60' did not end "
            "within its time limit of 200 ms; its process group was ended");
}

TEST(RunProgram, AProgramWithinItsLimitRunsToItsEnd) {
  Command command = shell("exit 3");
  command.time_limit = 60s;
  const RunResult result = run(command);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.output.exit_code, 3);
}

TEST(RunProgram, AProgramThatCannotStartFailsTheCaseNamingIt) {
  EXPECT_EQ(failure_of([] { run_or_fail(Command{"/nonexistent/tool", {"an arg"}, {}}); }),
            "could not run /nonexistent/tool 'an arg': os error 2 (NotFound): No such file or directory");
}

TEST(Sandbox, IsPrivateAndGoesWithItsOwner) {
  std::filesystem::path path;
  {
    Sandbox sandbox;
    path = sandbox.path();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(path / "deep/er");
    Sandbox moved(std::move(sandbox));
    EXPECT_TRUE(sandbox.path().empty());
    EXPECT_EQ(moved.path(), path);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace runner::golden
