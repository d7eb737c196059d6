/*
 * Runs real programs through the golden library's runner and checks what comes back: complete
 * output, exit codes, start errors, arguments and environment. It also checks what must not
 * happen, such as descriptors leaking into children or processes outliving their case. Most cases
 * run short bash scripts; the others use fake tools. A nonzero error means that the program did
 * not start, so it is checked before the output is looked at.
 */
#include "tests/golden_kivo/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "runner/process/case_scope.hpp"
#include "tests/golden_kivo/test_support.hpp"

namespace golden {
namespace {

using test_support::fake_tool;

// The script is one argument after -c, and bash is looked up on the PATH.
RunResult run_shell(const std::string& script, std::vector<std::pair<std::string, std::string>> environment = {}) {
  return run(ToolCommand{"bash", {"-c", script}, std::move(environment)});
}

// The size is far beyond what a pipe holds, so a runner that emptied one pipe before turning to
// the other could hang here.
TEST(RunProcess, BothStreamsOfHundredMebibytesArriveComplete) {
  RunResult result = run(ToolCommand{fake_tool("big_output.py"), {}, {}});
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.exit_code, 0);
  constexpr std::size_t kSize = 100u * 1024 * 1024;
  ASSERT_EQ(result.output.stdout_bytes.size(), kSize);
  ASSERT_EQ(result.output.stderr_bytes.size(), kSize);
  // A count equal to the size means that every byte is the expected one, without building a second
  // buffer of that size.
  EXPECT_EQ(std::count(result.output.stdout_bytes.begin(), result.output.stdout_bytes.end(), 'o'),
            static_cast<std::ptrdiff_t>(kSize));
  EXPECT_EQ(std::count(result.output.stderr_bytes.begin(), result.output.stderr_bytes.end(), 'e'),
            static_cast<std::ptrdiff_t>(kSize));
}

TEST(RunProcess, EachPipeIsReadToItsEndWhileAnythingOfTheToolsGroupRuns) {
  // A child left in the tool's group writes after the tool has ended: its
  // bytes arrive. A daemon that left the group holds the pipes for seconds
  // and then writes: the run ends with the tool's group, without its bytes.
  RunResult in_group = run_shell("(sleep 0.5; echo late; echo late >&2) & echo early");
  ASSERT_EQ(in_group.error, 0);
  EXPECT_EQ(in_group.output.stdout_bytes, "early\nlate\n");
  EXPECT_EQ(in_group.output.stderr_bytes, "late\n");

  RunResult daemon = run_shell("setsid bash -c 'sleep 5; echo late; echo late >&2' & echo \"daemon $!\"");
  ASSERT_EQ(daemon.error, 0);
  const std::string& out = daemon.output.stdout_bytes;
  // "daemon " is 7 characters long, so the number starts there. On shorter output the minimum
  // points at the closing NUL, and atoi gives 0.
  const int daemon_group = std::atoi(out.c_str() + std::min<std::size_t>(out.size(), 7));
  // setsid made the daemon the leader of a group with its own number, so the negative id reaches
  // its sleep as well. The guard matters because kill with 0 would signal this test's own group.
  if (daemon_group > 0) ::kill(-daemon_group, SIGKILL);
  // Rebuilt from the parsed number, so a "late" line after it would make the comparison fail.
  EXPECT_EQ(out, "daemon " + std::to_string(daemon_group) + "\n");
  EXPECT_EQ(daemon.output.stderr_bytes, "");
}

TEST(RunProcess, ExitCodesAndSignals) {
  struct Row {
    std::string script;
    std::int32_t exit_code;
  };
  // An end by signal gives -1, which cannot be mistaken for an exit code, as those run from 0 to
  // 255.
  const std::vector<Row> rows = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", -1}};
  for (const Row& row : rows) {
    RunResult result = run_shell(row.script);
    ASSERT_EQ(result.error, 0) << row.script;
    EXPECT_EQ(result.output.exit_code, row.exit_code) << row.script;
  }
  RunResult killed = run(ToolCommand{fake_tool("killed.sh"), {}, {}});
  ASSERT_EQ(killed.error, 0);
  EXPECT_EQ(killed.output.exit_code, -1);
  // What the tool wrote before the signal is still delivered.
  EXPECT_EQ(killed.output.stderr_bytes, "about to die\n");
}

TEST(RunProcess, ProgramsThatCannotStartGiveTheirError) {
  test_support::ScratchDir dir;
  struct Row {
    std::string program;
    int error;
  };
  // The error is the errno value of the failed start. A directory exists but cannot be executed,
  // so it gives EACCES like the file without execute permission.
  const std::vector<Row> rows = {
      {"/nonexistent/kivo.exe", ENOENT},
      {"", ENOENT},
      {"no-such-program-on-path-here", ENOENT},
      {fake_tool("not_executable.sh"), EACCES},
      {dir.path().native(), EACCES},
  };
  for (const Row& row : rows) {
    RunResult result = run(ToolCommand{row.program, {"list"}, {}});
    EXPECT_EQ(result.error, row.error) << "program '" << row.program << "'";
  }
}

TEST(RunProcess, ArgumentsStayWholeAndInputIsEmpty) {
  // "name" becomes $0 and is therefore missing from the printed list. cat copies the tool's input,
  // so "<0>" directly after the last bracket means that the input was empty and ended without an
  // error.
  RunResult result = run(ToolCommand{"bash",
                                                 {"-c", "printf '[%s]' \"$@\"; cat; echo \"<$?>\"", "name",
                                                  "two words", "", "'quoted'", "a\\b"},
                                                 {}});
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.stdout_bytes, "[two words][]['quoted'][a\\b]<0>\n");
  EXPECT_EQ(result.output.stderr_bytes, "");
}

TEST(RunProcess, EnvironmentEntriesAreAddedOrReplacedNeverRemoved) {
  // PATH is not among the entries passed below, so it must reach the child unchanged.
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  // The count of HOME lines must be 1: the entry replaces the inherited one and is not added
  // beside it.
  RunResult result = run_shell(
      "printf '%s|%s|%s|' \"$HOME\" \"$GOLDEN_PROBE\" \"$PATH\"; env | grep -c '^HOME='",
      {{"HOME", "/sandbox/home"}, {"GOLDEN_PROBE", "a=b c"}});
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.stdout_bytes, std::string("/sandbox/home|a=b c|") + path + "|1\n");
}

// Descriptors of this process that a child would inherit.
std::set<int> inheritable_descriptors() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(entry.path().filename());
    int flags = ::fcntl(fd, F_GETFD);
    // A negative result means that the descriptor was closed after it was listed; one marked
    // close-on-exec does not reach a child that executes a program.
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) fds.insert(fd);
  }
  return fds;
}

TEST(RunProcess, NoDescriptorLeaksIntoChildrenStartedAtOnce) {
  const std::set<int> before = inheritable_descriptors();
  constexpr int kThreads = 8;
  // Sized before the threads start, and each thread touches only its own element, so no lock is
  // needed.
  std::vector<std::string> listings(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&listings, i] {
      for (int round = 0; round < 5; ++round) {
        RunResult result = run(ToolCommand{fake_tool("list_fds.sh"), {}, {}});
        // A failed run leaves a line of its own, which the check below finds before std::stoi
        // would throw on it.
        listings[i] += result.error == 0 ? result.output.stdout_bytes : "error\n";
      }
    });
  }
  // All threads must have ended before the listings are read.
  for (std::thread& thread : threads) thread.join();
  const std::set<int> after = inheritable_descriptors();
  for (const std::string& listing : listings) {
    std::istringstream lines(listing);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      ASSERT_NE(line, "error");
      const int fd = std::stoi(line);
      // Apart from the three standard streams, a child may hold only what this process itself lets
      // children inherit. Anything else would have come from a run started at the same time.
      EXPECT_TRUE(fd <= 2 || (before.count(fd) != 0 && after.count(fd) != 0)) << "descriptor " << fd << " leaked";
    }
    // Five rounds with at least the three standard streams each give 15 lines, so empty listings
    // cannot pass.
    EXPECT_GE(count, 15);
  }
}

// Whether `pid` runs; a zombie does not.
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The state follows the command name, which stands in parentheses and may contain some itself,
  // so the last one is searched for.
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && text.compare(end, 3, ") Z") != 0;
}

// Whether the child `pid` has ended and waits to be reaped.
bool unreaped(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped by its owner. With WNOHANG the call also returns 0 when
  // the child still runs, but then si_pid stays 0, hence the second test.
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

TEST(RunProcess, InACaseWhatAToolLeftRunsUntilTheCaseEndsThenGoesBeforeTheDeferredWork) {
  using namespace std::chrono_literals;
  // The tool prints its own id and its background child's, then exits.
  const std::vector<std::string> scripts = {
      "sleep 120 </dev/null >/dev/null 2>&1 & echo $$ $!",
      "(trap '' TERM; exec sleep 120) </dev/null >/dev/null 2>&1 & echo $$ $!",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    std::optional<runner::CaseScope> scope(std::in_place, 50ms);
    RunResult first = run_shell(script);
    ASSERT_EQ(first.error, 0);
    pid_t tool = 0;
    pid_t background = 0;
    // Both ids stay 0 if the output is not as expected; the next line stops the case then, before
    // any signal is sent to 0.
    std::istringstream(first.output.stdout_bytes) >> tool >> background;
    ASSERT_GT(background, 0) << first.output.stdout_bytes;
    // Until the tool is reaped, the system cannot give its number to another process, so signals
    // to its group cannot hit a stranger.
    EXPECT_TRUE(unreaped(tool)) << "its group's number stays taken";
    // Signal 0 delivers nothing and only reports whether the process can be reached.
    RunResult later = run_shell("kill -0 " + std::to_string(background));
    ASSERT_EQ(later.error, 0);
    EXPECT_EQ(later.output.exit_code, 0) << "a later step of the case still reaches it";
    bool gone_before_deferred = false;
    // Notes the child's state at the moment the deferred work runs, because a check after finish()
    // could not show the order.
    scope->defer([&] { gone_before_deferred = !running(background); });
    scope->finish();
    EXPECT_EQ(runner::current_case_scope(), nullptr);
    EXPECT_TRUE(gone_before_deferred);
    EXPECT_FALSE(running(background));
    EXPECT_FALSE(unreaped(tool)) << "reaped once the group ended";
    // Reached with a live process only when an expectation above has failed; it keeps the sleep
    // from outliving the test.
    if (running(background)) ::kill(background, SIGKILL);
  }
}

}  // namespace
}  // namespace golden
