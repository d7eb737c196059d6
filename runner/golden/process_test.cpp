#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/golden/program_run.hpp"

namespace runner::golden {
namespace {

using namespace std::chrono_literals;
using test_support::failure_of;
using test_support::Scratch;

Command shell(std::string script) { return Command{"bash", {"-c", std::move(script)}}; }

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

TEST(RunProgram, AProgramThatCannotStartFailsTheCaseNamingWhatIsAtFault) {
  Scratch folder;
  ASSERT_EQ(write_file(folder / "file", ""), 0);
  const std::string missing = (folder / "missing folder").native();
  struct Row {
    Command command;
    std::string message;
  };
  const Row rows[] = {
      {Command{"/nonexistent/tool", {"an arg"}},
       "could not run /nonexistent/tool 'an arg': os error 2 (NotFound): No such file or directory"},
      {Command{"/bin/true", {}, {}, {}, missing},
       "could not enter the working folder '" + missing +
           "' to run /bin/true: os error 2 (NotFound): No such file or directory"},
      {Command{"/bin/true", {}, {}, {}, folder / "file"},
       "could not enter the working folder " + (folder / "file").native() +
           " to run /bin/true: os error 20 (NotADirectory): Not a directory"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(failure_of([&] { run_or_fail(row.command); }), row.message);
  }
}

// Memory for the bytes gives out once a mebibyte is kept.
void fail_after_a_mebibyte(std::string& into, std::string_view chunk) {
  if (into.size() + chunk.size() > 1024 * 1024) throw std::bad_alloc();
  into.append(chunk);
}

TEST(RunProgram, AStreamThatDoesNotFitInMemoryIsAnErrorNeverAnEmptyValue) {
  const Command command = shell("head -c 3000000 /dev/zero; echo done >&2");
  const RunResult result = run(command, fail_after_a_mebibyte);
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.exit_code, 0) << "the program was never blocked on a full pipe";
  EXPECT_EQ(result.output.stdout_error, ENOMEM);
  EXPECT_EQ(result.output.stdout_bytes, "");
  EXPECT_EQ(result.output.stderr_error, 0);
  EXPECT_EQ(result.output.stderr_bytes, "done\n");
  EXPECT_EQ(failure_of([&] { outcome_or_fail(command, result, CallSite::here()); }),
            "could not read the standard output of bash -c 'head -c 3000000 /dev/zero; echo done >&2': "
            "os error 12 (OutOfMemory): Cannot allocate memory");
}

TEST(RunProgram, AProcessThatLeftTheGroupNeverHoldsTheRunWhateverItsLimit) {
  // The daemon keeps both streams open and writes to them long after the
  // program has ended (or been ended at its limit).
  const std::string daemon = "setsid bash -c 'sleep 5; echo late; echo late >&2' & echo \"daemon $!\"";
  struct Row {
    std::string script;
    std::chrono::milliseconds limit;
    bool timed_out;
  };
  const Row rows[] = {{daemon, 0ms, false}, {daemon + "; sleep 60", 300ms, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    Command command = shell(row.script);
    command.time_limit = row.limit;
    const RunResult result = run(command);
    ASSERT_EQ(result.error, 0);
    const std::string& out = result.output.stdout_bytes;
    const int daemon_group = std::atoi(out.c_str() + std::min<std::size_t>(out.size(), 7));
    if (daemon_group > 0) ::kill(-daemon_group, SIGKILL);
    EXPECT_EQ(result.timed_out, row.timed_out);
    EXPECT_EQ(out, "daemon " + std::to_string(daemon_group) + "\n");
    EXPECT_EQ(result.output.stderr_bytes, "");
  }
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
