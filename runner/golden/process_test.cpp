/*
 * Runs real child programs, most of them bash scripts built by shell(), and compares what run()
 * gives back with what the script must have done: bytes of both streams, exit code, signal,
 * time-out or start error. Cases that care about the wording of a failure go through run_or_fail
 * or outcome_or_fail inside failure_of instead. Later cases look at the process from outside,
 * through /proc, waitid and signals, to see which descriptors and processes outlive a run. One
 * case covers Sandbox alone. The scripts rely on Linux behaviour and on bash, python3 and setsid
 * being on the path.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/golden/program_run.hpp"
#include "runner/process/case_scope.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner::golden {
namespace {

using namespace std::chrono_literals;
using test_support::failure_of;
using test_support::Scratch;

// The script is one argument after -c, so bash alone interprets its quotes and expansions; a
// failure message shows it quoted once more.
Command shell(std::string script) { return Command{"bash", {"-c", std::move(script)}}; }

// One script proves four settings at once, since its output lists the folder, the echoed input and
// both variables in a fixed order.
RUNNER_CASE(run_program_input_working_folder_and_removed_environment_reach_the_program) {
  Scratch folder;
  ::setenv("GOLDEN_TEST_REMOVED", "still here", 1);
  ::setenv("GOLDEN_TEST_KEPT", "kept", 1);
  // ${NAME-gone} gives "gone" only for an unset variable; one that was merely emptied would print
  // nothing and fail the comparison.
  Command command = shell("pwd; cat; echo \"${GOLDEN_TEST_REMOVED-gone} $GOLDEN_TEST_KEPT\"");
  command.working_dir = folder.path();
  // More than a Linux pipe holds by default (64 KiB), and cat sends it straight back: a run that
  // wrote all input before reading output would block for ever.
  command.input = std::string(300000, 'i') + "\n";
  command.unset_environment = {"GOLDEN_TEST_REMOVED"};
  const Result<Outcome, RunError> result = run(command);
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->stdout_bytes, folder.path().native() + "\n" + command.input + "gone kept\n");
}

// head leaves after its first read, so most of the 1 MiB can no longer be delivered once the shell
// exits; the broken pipe must neither fail the run nor kill this process with SIGPIPE.
RUNNER_CASE(run_program_a_program_that_stops_reading_its_input_early_is_no_error) {
  Command command = shell("head -c 1 >/dev/null; echo read");
  command.input = std::string(1 << 20, 'x');
  const Result<Outcome, RunError> result = run(command);
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->stdout_bytes, "read\n");
}

RUNNER_CASE(run_program_the_time_limit_ends_the_group_even_when_it_ignores_sigterm) {
  // The program and a child it left hold the output open and ignore
  // SIGTERM: only SIGKILL to the whole group ends the run.
  Command command = shell("trap '' TERM; (trap '' TERM; sleep 60) & echo started; sleep 60");
  // Long enough for the shell to set its trap and print "started", and far below the 60 s sleeps,
  // so only the limit can end the run.
  command.time_limit = 200ms;
  const Result<Outcome, RunError> result = run(command);
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT(result->timed_out);
  RUNNER_EXPECT_EQ(result->signal, SIGKILL);
  // A program ended by a signal has no exit code; -1 marks that, and no real exit status (0 to
  // 255) can equal it.
  RUNNER_EXPECT_EQ(result->exit_code, -1);
  RUNNER_EXPECT_EQ(result->stdout_bytes, "started\n");

  // Runs the command a second time, so the case waits out the limit twice. In the expected text
  // each single quote of the script becomes '\'' inside the quoted argument, which is why trap ''
  // turns into trap '\'''\''.
  RUNNER_EXPECT_EQ(
      failure_of([&] { run_or_fail(command); }),
      "bash -c 'trap '\\'''\\'' TERM; (trap '\\'''\\'' TERM; sleep 60) & echo started; sleep 60' did not end "
      "within its time limit of 200 ms; its process group was ended");
}

// A non-zero exit is an ordinary outcome for run(): the result is ok and carries 3, and the unused
// 60 s must not delay it.
RUNNER_CASE(run_program_a_program_within_its_limit_runs_to_its_end) {
  Command command = shell("exit 3");
  command.time_limit = 60s;
  const Result<Outcome, RunError> result = run(command);
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT(!(result->timed_out));
  RUNNER_EXPECT_EQ(result->exit_code, 3);
}

RUNNER_CASE(run_program_a_program_that_cannot_start_fails_the_case_naming_what_is_at_fault) {
  Scratch folder;
  // A regular file used as working folder gives ENOTDIR (20), which sets it apart from the missing
  // folder's ENOENT (2).
  RUNNER_CHECK_EQ(write_file(folder / "file", ""), 0);
  // The space in the name makes the message quote this path, while the path of "file" is expected
  // unquoted.
  const std::string missing = (folder / "missing folder").native();
  struct Row {
    Command command;
    std::string message;
  };
  // The fifth initializer of a Command is its working folder. /bin/true itself can start, so in
  // the last two rows the folder is the only thing at fault.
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
    RUNNER_EXPECT_EQ(failure_of([&] { run_or_fail(row.command); }), row.message);
  }
}

// Memory for the bytes gives out once a mebibyte is kept.
void fail_after_a_mebibyte(std::string& into, std::string_view chunk) {
  // Throws before appending, so `into` never exceeds 1048576 bytes and never holds part of a
  // chunk.
  if (into.size() + chunk.size() > 1024 * 1024) throw std::bad_alloc();
  into.append(chunk);
}

RUNNER_CASE(run_program_a_stream_that_does_not_fit_in_memory_is_an_error_never_an_empty_value) {
  // 3000000 bytes pass the limit of 1048576 partway through, and "done" is written only after head
  // has delivered everything, so it proves the stream was still drained after the failure.
  const Command command = shell("head -c 3000000 /dev/zero; echo done >&2");
  const Result<Outcome, RunError> result = run(command, fail_after_a_mebibyte);
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->exit_code, 0, "the program was never blocked on a full pipe");
  // The bad_alloc comes back as ENOMEM on this stream alone: the run stays ok, the bytes kept so
  // far are dropped, and standard error is complete.
  RUNNER_EXPECT_EQ(result->stdout_error, ENOMEM);
  RUNNER_EXPECT_EQ(result->stdout_bytes, "");
  RUNNER_EXPECT_EQ(result->stderr_error, 0);
  RUNNER_EXPECT_EQ(result->stderr_bytes, "done\n");
  // Judges the result already at hand, without running the command again; the stream error, not
  // the exit code of 0, is what fails the case.
  RUNNER_EXPECT_EQ(failure_of([&] { outcome_or_fail(command, result, CallSite::here()); }),
                   "could not read the standard output of bash -c 'head -c 3000000 /dev/zero; echo done >&2': "
                   "os error 12 (OutOfMemory): Cannot allocate memory");
}

RUNNER_CASE(run_program_a_process_that_left_the_group_never_holds_the_run_whatever_its_limit) {
  // The daemon keeps both streams open and writes to them long after the
  // program has ended (or been ended at its limit).
  const std::string daemon = "setsid bash -c 'sleep 5; echo late; echo late >&2' & echo \"daemon $!\"";
  struct Row {
    std::string script;
    std::chrono::milliseconds limit;
    bool timed_out;
  };
  // The first row expects a limit of 0ms not to time out at all; the second keeps the program
  // itself alive past 300 ms, so the limit has to end it.
  const Row rows[] = {{daemon, 0ms, false}, {daemon + "; sleep 60", 300ms, true}};
  for (const Row& row : rows) {
    auto trace = runner::note(row.script);
    Command command = shell(row.script);
    command.time_limit = row.limit;
    const Result<Outcome, RunError> result = run(command);
    RUNNER_CHECK(result.ok());
    const std::string& out = result->stdout_bytes;
    // Skips the 7 characters of "daemon "; the min keeps the pointer inside a shorter output,
    // where atoi then gives 0.
    const int daemon_group = std::atoi(out.c_str() + std::min<std::size_t>(out.size(), 7));
    // setsid makes the daemon leader of its own group, so its process id is also the group's
    // number. The guard matters because kill with 0 would signal this test's own group.
    if (daemon_group > 0) ::kill(-daemon_group, SIGKILL);
    RUNNER_EXPECT_EQ(result->timed_out, row.timed_out);
    // Rebuilt from the parsed number, so anything after the first line, such as "late", makes the
    // comparison fail.
    RUNNER_EXPECT_EQ(out, "daemon " + std::to_string(daemon_group) + "\n");
    RUNNER_EXPECT_EQ(result->stderr_bytes, "");
  }
}

RUNNER_CASE(sandbox_is_private_and_goes_with_its_owner) {
  std::filesystem::path path;
  {
    Sandbox sandbox;
    // A copy that outlives the block, needed to look for the folder once its owner is gone.
    path = sandbox.path();
    RUNNER_EXPECT(path.is_absolute());
    RUNNER_EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_all);
    // Nested content makes the final check cover removal of a whole tree, not just of an empty
    // folder.
    std::filesystem::create_directories(path / "deep/er");
    Sandbox moved(std::move(sandbox));
    // The moved-from sandbox must give up its path, or two destructors would claim the same
    // folder.
    RUNNER_EXPECT(sandbox.path().empty());
    RUNNER_EXPECT_EQ(moved.path(), path);
  }
  RUNNER_EXPECT(!(std::filesystem::exists(path)));
}

// A program that writes 100 MiB to standard output ("o" bytes) and 100 MiB
// to standard error ("e" bytes) in alternating 64 KiB chunks, so that it
// blocks unless both streams are drained at the same time.
constexpr const char* kBigOutput = R"(import os
CHUNK = 64 * 1024
out = b"o" * CHUNK
err = b"e" * CHUNK
for _ in range(100 * 1024 * 1024 // CHUNK):
    for fd, data in ((1, out), (2, err)):
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
)";

RUNNER_CASE(run_process_both_streams_of_hundred_mebibytes_arrive_complete) {
  const Result<Outcome, RunError> result = run(Command{"python3", {"-c", kBigOutput}});
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->exit_code, 0);
  constexpr std::size_t kSize = 100u * 1024 * 1024;
  // The sizes are checked first; together with the counts below they prove that every byte is the
  // right one, without printing 100 MiB on a mismatch.
  RUNNER_CHECK_EQ(result->stdout_bytes.size(), kSize);
  RUNNER_CHECK_EQ(result->stderr_bytes.size(), kSize);
  RUNNER_EXPECT_EQ(std::count(result->stdout_bytes.begin(), result->stdout_bytes.end(), 'o'),
                   static_cast<std::ptrdiff_t>(kSize));
  RUNNER_EXPECT_EQ(std::count(result->stderr_bytes.begin(), result->stderr_bytes.end(), 'e'),
                   static_cast<std::ptrdiff_t>(kSize));
}

RUNNER_CASE(run_process_each_pipe_is_read_to_its_end_while_anything_of_the_tools_group_runs) {
  // A child left in the tool's group writes after the tool has ended: its
  // bytes arrive. A daemon that left the group holds the pipes for seconds
  // and then writes: the run ends with the tool's group, without its bytes.
  const Result<Outcome, RunError> in_group = run(shell("(sleep 0.5; echo late; echo late >&2) & echo early"));
  RUNNER_CHECK(in_group.ok());
  RUNNER_EXPECT_EQ(in_group->stdout_bytes, "early\nlate\n");
  RUNNER_EXPECT_EQ(in_group->stderr_bytes, "late\n");

  const Result<Outcome, RunError> daemon =
      run(shell("setsid bash -c 'sleep 5; echo late; echo late >&2' & echo \"daemon $!\""));
  RUNNER_CHECK(daemon.ok());
  const std::string& out = daemon->stdout_bytes;
  // Same parsing as in the time-limit case: the number follows the 7 characters of "daemon ", and
  // an output too short to hold one gives 0.
  const int daemon_group = std::atoi(out.c_str() + std::min<std::size_t>(out.size(), 7));
  if (daemon_group > 0) ::kill(-daemon_group, SIGKILL);
  RUNNER_EXPECT_EQ(out, "daemon " + std::to_string(daemon_group) + "\n");
  RUNNER_EXPECT_EQ(daemon->stderr_bytes, "");
}

RUNNER_CASE(run_process_exit_codes_and_signals) {
  struct Row {
    std::string script;
    std::int32_t exit_code;
    int signal;
    std::string stderr_bytes;
  };
  // Exactly one of the two numbers tells the end: an exit gives signal 0, a death by signal gives
  // exit code -1. 255 is the largest status a program can exit with.
  const std::vector<Row> rows = {
      {"exit 0", 0, 0, ""},
      {"exit 3", 3, 0, ""},
      {"exit 255", 255, 0, ""},
      {"kill -TERM $$", -1, SIGTERM, ""},
      {"echo 'about to die' >&2; kill -KILL $$", -1, SIGKILL, "about to die\n"},
  };
  for (const Row& row : rows) {
    auto trace = runner::note(row.script);
    const Result<Outcome, RunError> result = run(shell(row.script));
    RUNNER_CHECK(result.ok());
    RUNNER_EXPECT_EQ(result->exit_code, row.exit_code);
    RUNNER_EXPECT_EQ(result->signal, row.signal);
    RUNNER_EXPECT_EQ(result->stderr_bytes, row.stderr_bytes);
  }
}

RUNNER_CASE(run_process_programs_that_cannot_start_give_their_error) {
  Scratch dir;
  const std::filesystem::path not_executable = dir / "not_executable.sh";
  // Expected to be created without execute permission, so starting it gives EACCES even though its
  // first line names an interpreter.
  RUNNER_CHECK_EQ(write_file(not_executable, "#!/usr/bin/env bash\nexit 0\n"), 0);
  struct Row {
    std::string program;
    int error;
  };
  const std::vector<Row> rows = {
      {"/nonexistent/kivo.exe", ENOENT},
      {"", ENOENT},
      {"no-such-program-on-path-here", ENOENT},
      {not_executable.native(), EACCES},
      {dir.path().native(), EACCES},
  };
  for (const Row& row : rows) {
    auto trace = runner::note("program '", row.program, "'");
    const Result<Outcome, RunError> result = run(Command{row.program, {"list"}});
    RUNNER_CHECK(!result.ok());
    RUNNER_EXPECT_EQ(result.error().error.code, row.error);
    // The command sets no working folder, so the error must be put down to the program.
    RUNNER_EXPECT(!result.error().in_working_dir);
  }
}

RUNNER_CASE(run_process_arguments_stay_whole_and_input_is_empty) {
  // "name" becomes $0 and is not printed; printf repeats its format for each remaining argument,
  // so the empty one shows as []. With no input set, cat must meet end of file at once and return
  // 0, shown as <0>.
  const Result<Outcome, RunError> result = run(
      Command{"bash", {"-c", "printf '[%s]' \"$@\"; cat; echo \"<$?>\"", "name", "two words", "", "'quoted'", "a\\b"}});
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->stdout_bytes, "[two words][]['quoted'][a\\b]<0>\n");
  RUNNER_EXPECT_EQ(result->stderr_bytes, "");
}

RUNNER_CASE(run_process_environment_entries_are_added_or_replaced_never_removed) {
  const char* path = std::getenv("PATH");
  // A null pointer would be undefined behaviour in the string concatenation below, so the case
  // stops here.
  RUNNER_CHECK(path != nullptr);
  Command command = shell("printf '%s|%s|%s|' \"$HOME\" \"$GOLDEN_PROBE\" \"$PATH\"; env | grep -c '^HOME='");
  // The second value holds "=" and a space, to show that it arrives whole; the script's count of
  // HOME lines must be 1, meaning replaced and not added twice.
  command.environment = {{"HOME", "/sandbox/home"}, {"GOLDEN_PROBE", "a=b c"}};
  const Result<Outcome, RunError> result = run(command);
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->stdout_bytes, std::string("/sandbox/home|a=b c|") + path + "|1\n");
}

// Descriptors of this process that a child would inherit.
std::set<int> inheritable_descriptors() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(entry.path().filename());
    // Fails for a descriptor closed since it was listed; such a one is skipped rather than
    // counted.
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) fds.insert(fd);
  }
  return fds;
}

// Runs overlap on purpose: a pipe end opened for one child without close-on-exec could be
// inherited by another child started at the same moment. The script's -e test drops the descriptor
// bash held only while expanding the pattern.
RUNNER_CASE(run_process_no_descriptor_leaks_into_children_started_at_once) {
  // Each child lists the descriptors it was started with, from a fresh
  // shell, so that the one bash keeps on its script is not among them.
  const Command list_fds =
      shell("exec bash -c 'for fd in /proc/$$/fd/*; do [ -e \"$fd\" ] && echo \"${fd##*/}\"; done; true'");
  // Descriptors this process was itself started with may be inheritable and reach every child;
  // they are no leak.
  const std::set<int> before = inheritable_descriptors();
  constexpr int kThreads = 8;
  std::vector<std::string> listings(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&listings, &list_fds, i] {
      for (int round = 0; round < 5; ++round) {
        const Result<Outcome, RunError> result = run(list_fds);
        // Each thread appends only to its own element and the vector is not resized, so no lock is
        // needed. A failed run leaves the line "error", which the check after the join catches.
        listings[i] += result.ok() ? result->stdout_bytes : "error\n";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::set<int> after = inheritable_descriptors();
  for (const std::string& listing : listings) {
    std::istringstream lines(listing);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      RUNNER_CHECK_NE(line, "error");
      const int fd = std::stoi(line);
      // Beyond the three standard streams, a descriptor is accepted only if it was inheritable
      // both before and after the runs.
      runner::expect(fd <= 2 || (before.count(fd) != 0 && after.count(fd) != 0),
                     "descriptor " + std::to_string(fd) + " leaked");
    }
    // Five rounds with at least descriptors 0, 1 and 2 make 15 lines; fewer would mean a listing
    // came back empty or cut short.
    RUNNER_EXPECT_GE(count, 15);
  }
}

// Whether `pid` runs; a zombie does not.
bool running(pid_t pid) {
  // The file is gone once the process has been reaped, which counts as not running.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The line reads like "1234 (sleep) S 1 ...". The name may itself hold ")", so the state is
  // looked up after the last one.
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && text.compare(end, 3, ") Z") != 0;
}

// Whether the child `pid` has ended and waits to be reaped.
bool unreaped(pid_t pid) {
  // Zeroed because waitid with WNOHANG also returns 0 when the child has not ended, leaving si_pid
  // at 0. WNOWAIT keeps the child reapable, so asking changes nothing for the code that owns it.
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// What a case that ran a tool which left a background process saw, step by
// step.
struct LeftBehind {
  // The defaults are values the case rejects, so a step that was not reached shows up as a
  // failure.
  bool ran = false;
  std::string first_output;
  pid_t tool = 0;
  pid_t background = 0;
  bool tool_unreaped_in_case = false;
  // Neither 0 nor the -1 of a death by signal, so it means that the later run gave no outcome.
  int later_exit_code = -2;
  bool gone_before_deferred = false;
  bool scope_cleared = false;
  bool background_running_after = true;
  bool tool_unreaped_after = true;
};

// Runs `script` in a case scope of its own, on a thread of its own (a
// thread has one scope at a time, and this one's case already has one).
LeftBehind run_in_own_case_scope(const std::string& script) {
  using namespace std::chrono_literals;
  LeftBehind seen;
  // Joined at once, so capturing `seen` by reference is sound and its fields need no lock.
  std::thread([&] {
    std::optional<CaseScope> scope(std::in_place, 50ms);
    const Result<Outcome, RunError> first = run(shell(script));
    if (!first) return;
    seen.ran = true;
    seen.first_output = first->stdout_bytes;
    std::istringstream(first->stdout_bytes) >> seen.tool >> seen.background;
    // Nothing was parsed; going on would aim the signals below at process 0, which means the
    // sender's own group.
    if (seen.background <= 0) return;
    seen.tool_unreaped_in_case = unreaped(seen.tool);
    // kill -0 sends nothing and only reports through its exit status whether the process exists
    // and may be signalled.
    const Result<Outcome, RunError> later = run(shell("kill -0 " + std::to_string(seen.background)));
    if (later) seen.later_exit_code = later->exit_code;
    // Registered now but run by finish(), so it records whether the background process had already
    // gone by then.
    scope->defer([&] { seen.gone_before_deferred = !running(seen.background); });
    // Called explicitly rather than left to the destructor, so that the state after it can be read
    // on this same thread.
    scope->finish();
    seen.scope_cleared = current_case_scope() == nullptr;
    seen.background_running_after = running(seen.background);
    seen.tool_unreaped_after = unreaped(seen.tool);
    // Keeps a failing case from leaving a sleeper behind for up to two minutes.
    if (seen.background_running_after) ::kill(seen.background, SIGKILL);
  }).join();
  return seen;
}

RUNNER_CASE(run_process_in_a_case_what_a_tool_left_runs_until_the_case_ends_then_goes_before_the_deferred_work) {
  // The tool prints its own id and its background child's, then exits.
  const std::vector<std::string> scripts = {
      "sleep 120 </dev/null >/dev/null 2>&1 & echo $$ $!",
      "(trap '' TERM; exec sleep 120) </dev/null >/dev/null 2>&1 & echo $$ $!",
  };
  for (const std::string& script : scripts) {
    auto trace = runner::note(script);
    const LeftBehind seen = run_in_own_case_scope(script);
    RUNNER_CHECK(seen.ran);
    // On failure the tool's output is shown, as it should have held both process ids.
    RUNNER_CHECK_GT(seen.background, 0, seen.first_output);
    RUNNER_EXPECT(seen.tool_unreaped_in_case);  // its group's number stays taken
    RUNNER_EXPECT_EQ(seen.later_exit_code, 0, "a later step of the case still reaches it");
    RUNNER_EXPECT(seen.scope_cleared);
    RUNNER_EXPECT(seen.gone_before_deferred);
    RUNNER_EXPECT(!seen.background_running_after);
    RUNNER_EXPECT(!seen.tool_unreaped_after);  // reaped once the group ended
  }
}

}  // namespace
}  // namespace runner::golden
