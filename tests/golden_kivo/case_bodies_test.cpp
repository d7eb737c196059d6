#include "case_bodies.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "case_table.hpp"
#include "paths.hpp"
#include "test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/fixture_case.hpp"
#include "runner/table_case.hpp"

namespace golden {
namespace {

using test_support::ending_of;
using test_support::fake_tool;
using test_support::GoldenOverrides;
using test_support::ScratchContext;

using Body = void (*)(const CaseContext&);

// Starts with a colon because it is appended to the context text of the step that failed, as in
// "setup recvr failed" followed by this.
const std::string kNotFound = ": os error 2 (NotFound): No such file or directory";

// Builds the full exit code message, with left as the tool's code and right as the golden one:
// mismatch("setup", "42", "0") means the tool gave 42 where the golden file says 0. Both are
// strings because they are only pasted into text.
std::string mismatch(const std::string& short_name, const std::string& left, const std::string& right) {
  return "assertion `left == right` failed: exit code mismatch for " + short_name + "\n  left: " + left +
         "\n right: " + right;
}

// One misbehaviour and the exact way it ends a body. `kivo_binary` (unset
// when null) serves the direct runs, `default_tool` the settings file and the
// pipelines. "{golden}" in `message` stands for the golden directory.
struct FailureRow {
  // Rows fill these fields by position, so a new field belongs at the end with a default;
  // inserting one earlier would shift the values of every row.
  Body body;
  // Null and "" differ: null leaves the variable unset and the default tool is run, while "" sets
  // it to an empty path that cannot be started, as the empty_kivo_binary row shows.
  const char* kivo_binary;
  std::string default_tool;
  // Changes to the standard set of golden files, keyed by file name: a string replaces the
  // content, and nullopt leaves the file out.
  GoldenOverrides golden;
  std::string message;
  // Where the failure must be reported. In the bodies, starts use column 10 and checks column 5,
  // so the pair also tells which kind of step ended the case.
  std::uint32_t line;
  std::uint32_t column;
  // Used by the pipelines alone. A row with a shell that does not exist still gets through its
  // direct runs, which is how deliver_pipeline reaches the second command of golden_deliver.
  std::string shell = "bash";
  bool record = false;  // the golden checks record instead of comparing
};

// Runs the row's body and checks how it ended.
void ends_with_exact_message_and_removes_the_home(const FailureRow& row) {
  ScratchContext scratch(row.default_tool);
  // Set in the scratch context's own environment and not in that of this process, so rows do not
  // affect one another.
  if (row.kivo_binary != nullptr) scratch.environment().set("KIVO_BINARY", row.kivo_binary);
  scratch.context().shell = row.shell;
  test_support::write_golden_files(scratch.context().golden_dir, row.golden);
  // Declared outside the if because the recording mode is handed its stream and the body writes to
  // it later; the file has to live until the body has ended.
  test_support::NotesFile notes;
  if (row.record) scratch.context().golden_mode = runner::golden::RecordMode::recording(notes.stream());

  test_support::Ending ending = test_support::ending_outside_a_case([&] { row.body(scratch.context()); });

  std::string expected = row.message;
  // The golden directory is a scratch path known only at run time, so rows write a placeholder.
  // The 8 is the length of "{golden}", and only its first occurrence is replaced.
  if (std::size_t hole = expected.find("{golden}"); hole != std::string::npos) {
    expected.replace(hole, 8, scratch.context().golden_dir.native());
  }
  // A body that passes is an error here too, since each row describes a failure.
  RUNNER_CHECK(ending.failed);
  RUNNER_EXPECT_EQ(ending.message, expected);
  RUNNER_EXPECT_EQ(ending.file, "tests\\golden_kivo");
  RUNNER_EXPECT_EQ(ending.line, row.line);
  RUNNER_EXPECT_EQ(ending.column, row.column);
  // The sandbox home must be gone although the body ended by an exception, so this covers cleanup
  // during unwinding.
  runner::expect(test_support::entries_of(scratch.homes()).empty(), "a home was left behind");
}

// An absolute path with nothing at it: a direct run fails to start, whereas a pipeline starts bash
// and gets its exit code 127.
const std::string kMissing = "/nonexistent/kivo.exe";
const std::string kReal = KIVO_BUILT_TOOL;

RUNNER_TABLE_CASE(
    case_bodies_start_errors_end_with_exact_message_at_their_position_and_remove_the_home, FailureRow,
    {{"list_empty", {&golden_list_empty, nullptr, kMissing, {}, "failed to run kivo.sh list" + kNotFound, 87, 10}},
     {"unknown_cmd", {&golden_unknown_cmd, nullptr, kMissing, {}, "failed to run kivo.sh foobar" + kNotFound, 111, 10}},
     {"stop_nonexistent",
      {&golden_stop_nonexistent, nullptr, kMissing, {}, "failed to run kivo.sh stop nosuchid" + kNotFound, 138, 10}},
     {"cleanup_session_empty",
      {&golden_cleanup_session_empty,
       nullptr,
       kMissing,
       {},
       "failed to run kivo.sh cleanup-session" + kNotFound,
       159,
       10}},
     {"session_resume_empty",
      {&golden_session_resume_empty,
       nullptr,
       kMissing,
       {},
       "failed to run kivo.sh session-resume" + kNotFound,
       174,
       10}},
     {"setup", {&golden_setup, nullptr, kMissing, {}, "failed to run kivo.sh setup testid" + kNotFound, 194, 10}},
     {"deliver_setup", {&golden_deliver, nullptr, kMissing, {}, "setup recvr failed" + kNotFound, 219, 10}},
     {"stop_all", {&golden_stop_all, nullptr, kMissing, {}, "failed to run kivo.sh stop --all" + kNotFound, 291, 10}},
     {"empty_kivo_binary", {&golden_list_empty, "", kReal, {}, "failed to run kivo.sh list" + kNotFound, 87, 10}},
     {"not_executable",
      {&golden_setup,
       FAKE_TOOLS_DIR "/not_executable.sh",
       kReal,
       {},
       "failed to run kivo.sh setup testid: os error 13 (PermissionDenied): Permission denied",
       194,
       10}},
     {"deliver_pipeline",
      {&golden_deliver,
       FAKE_TOOLS_DIR "/markers.sh",
       kReal,
       {},
       "deliver failed" + kNotFound,
       233,
       10,
       "/nonexistent/bash"}},
     {"deliver_no_target_pipeline",
      {&golden_deliver_no_target,
       nullptr,
       kReal,
       {},
       "deliver_no_target failed" + kNotFound,
       269,
       10,
       "/nonexistent/bash"}}}) {
  ends_with_exact_message_and_removes_the_home(row);
}

RUNNER_TABLE_CASE(
    case_bodies_exit_codes_end_with_exact_message_at_their_position_and_remove_the_home, FailureRow,
    {{"list_empty",
      {&golden_list_empty, FAKE_TOOLS_DIR "/exit_42.sh", kReal, {}, mismatch("list_empty", "42", "0"), 89, 5}},
     {"unknown_cmd",
      {&golden_unknown_cmd, FAKE_TOOLS_DIR "/exit_42.sh", kReal, {}, mismatch("unknown_cmd", "42", "2"), 113, 5}},
     {"stop_nonexistent",
      {&golden_stop_nonexistent,
       FAKE_TOOLS_DIR "/exit_42.sh",
       kReal,
       {},
       mismatch("stop_nonexistent", "42", "0"),
       140,
       5}},
     {"cleanup_session_empty",
      {&golden_cleanup_session_empty,
       FAKE_TOOLS_DIR "/exit_42.sh",
       kReal,
       {},
       mismatch("cleanup_session_empty", "42", "0"),
       161,
       5}},
     {"session_resume_empty",
      {&golden_session_resume_empty,
       FAKE_TOOLS_DIR "/exit_42.sh",
       kReal,
       {},
       mismatch("session_resume_empty", "42", "0"),
       176,
       5}},
     {"setup", {&golden_setup, FAKE_TOOLS_DIR "/exit_42.sh", kReal, {}, mismatch("setup", "42", "0"), 196, 5}},
     {"deliver", {&golden_deliver, nullptr, fake_tool("exit_42.sh"), {}, mismatch("deliver", "42", "0"), 235, 5}},
     {"deliver_no_target",
      {&golden_deliver_no_target,
       nullptr,
       fake_tool("exit_42.sh"),
       {},
       mismatch("deliver_no_target", "42", "1"),
       271,
       5}},
     // No tool at the default location: bash still starts and reports 127.
     {"deliver_no_target_no_tool",
      {&golden_deliver_no_target, nullptr, kMissing, {}, mismatch("deliver_no_target", "127", "1"), 271, 5}},
     {"stop_all_golden_one",
      {&golden_stop_all,
       nullptr,
       kReal,
       {{"stop_all.exitcode", "1\n"}},
       "assertion `left == right` failed: exit code mismatch for stop_all\n  left: 0\n right: 1",
       293,
       5}},
     {"killed_tool", {&golden_setup, FAKE_TOOLS_DIR "/killed.sh", kReal, {}, mismatch("setup", "-1", "0"), 196, 5}},
     // The exit code is checked first: a missing stdout file goes unnoticed.
     {"list_empty_before_stdout",
      {&golden_list_empty,
       FAKE_TOOLS_DIR "/exit_42.sh",
       kReal,
       {{"list_empty.stdout", std::nullopt}},
       mismatch("list_empty", "42", "0"),
       89,
       5}}}) {
  ends_with_exact_message_and_removes_the_home(row);
}

// Wrong output with a matching exit code, so that each row gets past the first check. The last row
// needs a golden override for this: the case normally expects 1, markers.sh exits with 0, and only
// a golden "0" lets the run reach the stderr check. Stdout is compared as byte values, so a golden
// file of one newline against no output reads "left: []" and "right: [10]".
RUNNER_TABLE_CASE(
    case_bodies_output_checks_end_with_exact_message_at_their_position_and_remove_the_home, FailureRow,
    {{"list_empty_stdout",
      {&golden_list_empty,
       FAKE_TOOLS_DIR "/markers.sh",
       kReal,
       {{"list_empty.stdout", "\n"}},
       "assertion `left == right` failed\n  left: []\n right: [10]",
       95,
       5}},
     {"list_empty_stdout_extra",
      {&golden_list_empty,
       FAKE_TOOLS_DIR "/list_to_stdout.sh",
       kReal,
       {},
       "assertion `left == right` failed\n  left: [78, 111, 32, 107, 105, 118, 111, 115, 46, 10]\n right: []",
       95,
       5}},
     {"list_empty_stderr",
      {&golden_list_empty,
       FAKE_TOOLS_DIR "/quiet.sh",
       kReal,
       {},
       "list_empty stderr should contain 'No kivos.', got: ",
       98,
       5}},
     {"unknown_cmd_mention",
      {&golden_unknown_cmd,
       FAKE_TOOLS_DIR "/usage_only.sh",
       kReal,
       {},
       "unknown_cmd stderr should mention 'foobar', got: Usage: kivo COMMAND\n",
       119,
       5}},
     {"unknown_cmd_usage",
      {&golden_unknown_cmd,
       FAKE_TOOLS_DIR "/no_usage.sh",
       kReal,
       {},
       "unknown_cmd stderr should contain 'Usage:', got: unknown command 'foobar'\n",
       124,
       5}},
     {"stop_nonexistent_stderr",
      {&golden_stop_nonexistent,
       FAKE_TOOLS_DIR "/quiet.sh",
       kReal,
       {},
       "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ",
       146,
       5}},
     {"setup_stderr",
      {&golden_setup,
       FAKE_TOOLS_DIR "/quiet.sh",
       kReal,
       {},
       "setup stderr should contain 'READY:testid', got: ",
       202,
       5}},
     {"setup_ready_file",
      {&golden_setup,
       FAKE_TOOLS_DIR "/markers.sh",
       kReal,
       {},
       "assertion failed: home.path().join(\".claude/kivory/testid/ready\").exists()",
       208,
       5}},
     {"deliver_stderr",
      {&golden_deliver,
       FAKE_TOOLS_DIR "/quiet.sh",
       fake_tool("quiet.sh"),
       {},
       "deliver stderr should contain 'SENT:recvr', got: ",
       241,
       5}},
     {"deliver_no_target_stderr",
      {&golden_deliver_no_target,
       nullptr,
       fake_tool("markers.sh"),
       {{"deliver_no_target.exitcode", "0"}},
       "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: SENT:nosuchid\n",
       277,
       5}}}) {
  ends_with_exact_message_and_removes_the_home(row);
}

RUNNER_TABLE_CASE(case_bodies_golden_files_end_with_exact_message_at_their_position_and_remove_the_home, FailureRow,
                  {{"missing_exitcode",
                    {&golden_setup,
                     nullptr,
                     kReal,
                     {{"setup.exitcode", std::nullopt}},
                     "Failed to read {golden}/setup.exitcode" + kNotFound,
                     64,
                     29}},
                   {"missing_stdout",
                    {&golden_list_empty,
                     nullptr,
                     kReal,
                     {{"list_empty.stdout", std::nullopt}},
                     "Failed to read {golden}/list_empty.stdout" + kNotFound,
                     72,
                     29}},
                   {"malformed_exitcode",
                    {&golden_deliver,
                     nullptr,
                     kReal,
                     {{"deliver.exitcode", "0 0\n"}},
                     "unexpected error: integer parse error (InvalidDigit)",
                     65,
                     28}},
                   {"empty_exitcode",
                    {&golden_stop_all,
                     nullptr,
                     kReal,
                     {{"stop_all.exitcode", "\r\n"}},
                     "unexpected error: integer parse error (Empty)",
                     65,
                     28}}}) {
  ends_with_exact_message_and_removes_the_home(row);
}

// In record mode the exit code and stdout are written, not compared; every
// other step still ends the case as it would.
RUNNER_TABLE_CASE(case_bodies_record_mode_end_with_exact_message_at_their_position_and_remove_the_home, FailureRow,
                  {{"start",
                    {&golden_setup,
                     FAKE_TOOLS_DIR "/not_executable.sh",
                     kReal,
                     {},
                     "failed to run kivo.sh setup testid: os error 13 (PermissionDenied): Permission denied",
                     194,
                     10,
                     "bash",
                     true}},
                   {"marker",
                    {&golden_unknown_cmd,
                     FAKE_TOOLS_DIR "/usage_only.sh",
                     kReal,
                     {{"unknown_cmd.exitcode", "0\n"}},
                     "unknown_cmd stderr should mention 'foobar', got: Usage: kivo COMMAND\n",
                     119,
                     5,
                     "bash",
                     true}},
                   {"ready_file",
                    {&golden_setup,
                     FAKE_TOOLS_DIR "/markers.sh",
                     kReal,
                     {},
                     "assertion failed: home.path().join(\".claude/kivory/testid/ready\").exists()",
                     208,
                     5,
                     "bash",
                     true}},
                   {"pipeline_start",
                    {&golden_deliver_no_target,
                     nullptr,
                     kReal,
                     {{"deliver_no_target.exitcode", std::nullopt}},
                     "deliver_no_target failed" + kNotFound,
                     269,
                     10,
                     "/nonexistent/bash",
                     true}}}) {
  ends_with_exact_message_and_removes_the_home(row);
}

// Runs all bodies three times against one golden directory: comparing, to see which cases the
// changed tool breaks; recording, to write its results; and comparing again, to show that the
// recorded files are accepted. The order matters, as each pass relies on the files the one before
// it left.
RUNNER_CASE(record_mode_a_changed_tools_results_land_in_the_golden_files_and_a_normal_run_then_passes) {
  ScratchContext scratch(fake_tool("changed.sh"));
  // Both routes to the tool are set, the default above for pipelines and this variable for direct
  // runs, so that no body falls back to another tool.
  scratch.environment().set("KIVO_BINARY", fake_tool("changed.sh"));
  const std::filesystem::path golden = scratch.context().golden_dir;
  test_support::write_golden_files(golden);
  // An old time stamp on every golden file shows any rewrite, however soon.
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  for (const std::string& name : test_support::entries_of(golden)) {
    std::filesystem::last_write_time(golden / name, long_ago);
  }
  // Runs every body in table order and returns the names of those that failed. It reads the golden
  // mode from the context on each call, so the same lambda serves all three passes.
  auto failing_cases = [&] {
    std::vector<std::string_view> names;
    for (const GoldenCase& named : golden_cases) {
      test_support::Ending ending = test_support::ending_outside_a_case([&] { named.body(scratch.context()); });
      if (ending.failed) names.push_back(named.name);
    }
    return names;
  };
  using Names = std::vector<std::string_view>;
  // The first pass proves that the changes are seen at all; without it the later passes could
  // succeed with a tool that changed nothing.
  RUNNER_CHECK_EQ(failing_cases(), (Names{"golden_list_empty", "golden_session_resume_empty"}));

  test_support::NotesFile notes;
  scratch.context().golden_mode = runner::golden::RecordMode::recording(notes.stream());
  RUNNER_EXPECT_EQ(failing_cases(), Names{});
  const std::string dir = golden.native();
  // Three notes for two failing cases: list_empty stopped at its exit code when comparing, but
  // recording goes on and writes its stdout too. Files whose content already matches produce no
  // note.
  RUNNER_EXPECT_EQ(notes.contents(), "recorded " + dir + "/list_empty.exitcode\nrecorded " + dir +
                                         "/list_empty.stdout\nrecorded " + dir + "/session_resume_empty.exitcode\n");
  RUNNER_EXPECT_EQ(test_support::read_bytes(golden / "list_empty.exitcode"), "3\n");
  RUNNER_EXPECT_EQ(test_support::read_bytes(golden / "list_empty.stdout"), "changed listing\n");
  RUNNER_EXPECT_EQ(test_support::read_bytes(golden / "session_resume_empty.exitcode"), "4\n");
  // The remaining golden files must keep their old time stamp, which shows that recording leaves
  // an unchanged result alone and does not write the same bytes again.
  for (const std::string& name : test_support::entries_of(golden)) {
    if (name == "list_empty.exitcode" || name == "list_empty.stdout" || name == "session_resume_empty.exitcode")
      continue;
    runner::expect(std::filesystem::last_write_time(golden / name) == long_ago, name + " was rewritten");
  }

  scratch.context().golden_mode = runner::golden::RecordMode::comparing();
  RUNNER_EXPECT_EQ(failing_cases(), Names{});
  RUNNER_EXPECT(test_support::entries_of(scratch.homes()).empty());
}

// A context whose tool runs are the real tool built with these tests.
class RealTool {
 protected:
  RealTool() : scratch_(KIVO_BUILT_TOOL) {}
  ScratchContext scratch_;
};

RUNNER_FIXTURE_CASE(RealTool, real_tool_nine_bodies_pass_against_the_golden_files) {
  // Replaces the scratch golden files with the real ones, so this case also notices when the tool
  // and the stored results drift apart.
  scratch_.context().golden_dir = golden_dir();
  for (const GoldenCase& named : golden_cases) {
    test_support::Ending ending = test_support::ending_outside_a_case([&] { named.body(scratch_.context()); });
    runner::expect(!ending.failed, std::string(named.name) + ": " + ending.message);
  }
  RUNNER_EXPECT(test_support::entries_of(scratch_.homes()).empty());
}

// Each body runs twice, giving 18 threads for nine cases, so two copies of the same case can
// overlap. They would disturb each other if homes were shared.
RUNNER_FIXTURE_CASE(RealTool, real_tool_bodies_run_at_once_on_many_threads_and_leave_no_homes) {
  scratch_.context().golden_dir = golden_dir();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int round = 0; round < 2; ++round) {
    for (const GoldenCase& named : golden_cases) {
      // The body pointer is copied into the closure, so the thread does not depend on the loop
      // variable. The context is shared by reference and must not be changed until all threads
      // have been joined.
      threads.emplace_back([&, body = named.body] {
        // Threads only count failures in an atomic; the checks are made on the main thread after
        // the joins.
        if (ending_of([&] { body(scratch_.context()); }).failed) ++failures;
      });
    }
  }
  for (std::thread& thread : threads) thread.join();
  RUNNER_EXPECT_EQ(failures.load(), 0);
  RUNNER_EXPECT(test_support::entries_of(scratch_.homes()).empty());
}

RUNNER_FIXTURE_CASE(RealTool, real_tool_failing_bodies_on_many_threads_leave_no_homes) {
  // Both settings are needed for all nine to fail: this one reaches the direct runs, and the
  // default tool below reaches the pipeline of deliver_no_target and the second command of
  // deliver.
  scratch_.environment().set("KIVO_BINARY", fake_tool("exit_42.sh"));
  scratch_.context().default_tool = fake_tool("exit_42.sh");
  scratch_.context().golden_dir = golden_dir();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (const GoldenCase& named : golden_cases) {
    threads.emplace_back([&, body = named.body] {
      if (ending_of([&] { body(scratch_.context()); }).failed) ++failures;
    });
  }
  for (std::thread& thread : threads) thread.join();
  RUNNER_EXPECT_EQ(failures.load(), 9);
  // Checked after the joins, when every body has unwound; earlier, a home still in use would look
  // like one left behind.
  RUNNER_EXPECT(test_support::entries_of(scratch_.homes()).empty());
}

RUNNER_FIXTURE_CASE(RealTool, real_tool_deliver_ignores_the_outcome_of_its_setup_run) {
  // The direct runs (setup and stop) fail; only the pipeline is judged.
  scratch_.environment().set("KIVO_BINARY", fake_tool("exit_42.sh"));
  // markers.sh gives the pipeline exit code 0 and the SENT text, so the case can fail only if the
  // 42 of a direct run is taken into account.
  scratch_.context().default_tool = fake_tool("markers.sh");
  test_support::write_golden_files(scratch_.context().golden_dir);
  test_support::Ending ending = ending_of([&] { golden_deliver(scratch_.context()); });
  runner::expect(!(ending.failed), ending.message);
}

RUNNER_FIXTURE_CASE(RealTool, real_tool_deliver_ignores_a_final_stop_that_cannot_start) {
  // setup runs through the direct tool, which then disappears before stop.
  test_support::ScratchDir tools;
  // The script deletes itself on its first run and then exits with 0. The setup run therefore
  // starts normally, and the later stop through the same path finds no file.
  const std::filesystem::path once = tools.path() / "once.sh";
  RUNNER_CHECK(write_file(once, "#!/usr/bin/env bash\nrm -f \"$0\"\nexit 0\n").ok());
  // Without the execute permission the setup run itself could not start, and golden_deliver would
  // fail there before reaching the stop under test.
  std::filesystem::permissions(once, std::filesystem::perms::owner_all);
  scratch_.environment().set("KIVO_BINARY", once.native());
  scratch_.context().default_tool = fake_tool("markers.sh");
  test_support::write_golden_files(scratch_.context().golden_dir);
  test_support::Ending ending = ending_of([&] { golden_deliver(scratch_.context()); });
  runner::expect(!(ending.failed), ending.message);
  // Confirms that setup really ran the script; if it were still there, the stop could have started
  // and the case would prove nothing.
  RUNNER_EXPECT(!(std::filesystem::exists(once)));
}

// Pins the table that the runner is given: nine rows in ascending name order, with the same order
// in golden_cases, and the same fixed attributes on every row.
RUNNER_CASE(case_table_nine_integration_rows_ascending_by_name) {
  struct Row {
    std::string_view name;
    std::uint64_t line;
    std::uint64_t end_col;
  };
  // Names, lines and end columns are listed by hand. The end column is the start column 4 plus the
  // length of the name: golden_setup has 12 characters, giving 16.
  const Row expected[9] = {
      {"golden_cleanup_session_empty", 154, 32},
      {"golden_deliver", 212, 18},
      {"golden_deliver_no_target", 256, 28},
      {"golden_list_empty", 82, 21},
      {"golden_session_resume_empty", 169, 31},
      {"golden_setup", 188, 16},
      {"golden_stop_all", 285, 19},
      {"golden_stop_nonexistent", 132, 27},
      {"golden_unknown_cmd", 106, 22},
  };
  runner::CaseTable table = golden_case_table();
  // Checked before the loop, which indexes the table and golden_cases up to 8.
  RUNNER_CHECK_EQ(table.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const runner::CaseDescriptor& row = *table[i];
    auto trace = runner::note(std::string(row.name));
    RUNNER_EXPECT_EQ(row.name, expected[i].name);
    RUNNER_EXPECT_EQ(golden_cases[i].name, expected[i].name);
    if (i > 0) {
      // Strictly less, so a duplicate name fails as well as a wrong order.
      RUNNER_EXPECT_LT(table[i - 1]->name, row.name);
    }
    RUNNER_EXPECT(!(row.ignore));
    RUNNER_EXPECT(!(row.ignore_message.has_value()));
    RUNNER_EXPECT_EQ(row.source_path, "tests\\golden_kivo");
    RUNNER_EXPECT_EQ(row.start_line, expected[i].line);
    RUNNER_EXPECT_EQ(row.start_col, 4u);
    RUNNER_EXPECT_EQ(row.end_line, expected[i].line);
    RUNNER_EXPECT_EQ(row.end_col, expected[i].end_col);
    RUNNER_EXPECT_EQ(row.expected_failure.kind, runner::ExpectedFailure::Kind::None);
    RUNNER_EXPECT(!(row.expects_build_failure));
    RUNNER_EXPECT(!(row.build_only));
    RUNNER_EXPECT_EQ(row.case_kind, runner::CaseKind::Integration);
    RUNNER_EXPECT_EQ(row.entry.kind(), runner::CaseEntry::Kind::PlainCase);
    RUNNER_EXPECT(
        row.entry.visit([](runner::PlainBody body) { return body.call != nullptr; }, [](auto) { return false; }));
  }
}

// Sets one variable of this process's environment and restores it when it
// ends. Only for tests that start no threads of their own while it lives.
class ScopedProcessVariable {
 public:
  // Keeps the name as a pointer, so it must outlive the object; string literals do. The old value
  // is copied before setenv, because the text getenv points to may not survive the change.
  ScopedProcessVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was unset is removed again and not set to an empty string, since the two mean
  // different things for KIVO_BINARY.
  ~ScopedProcessVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly while the original is still meant to
  // hold its value.
  ScopedProcessVariable(const ScopedProcessVariable&) = delete;
  ScopedProcessVariable& operator=(const ScopedProcessVariable&) = delete;

 private:
  const char* name_;
  // Empty when the variable did not exist; an existing but empty variable is held as an empty
  // string.
  std::optional<std::string> old_;
};

RUNNER_CASE(case_table_each_rows_entry_runs_that_rows_own_body) {
  // With a tool that cannot start and no bash on the search path, every
  // entry ends at its first run with the context text of its own command.
  const std::string denied = ": os error 13 (PermissionDenied): Permission denied";
  struct Row {
    std::string_view name;
    std::string message;
    std::uint32_t line;
  };
  // Each message names its own command, so two entries with swapped bodies would fail here.
  // golden_deliver_no_target is the only one that ends with NotFound: its first run is a pipeline,
  // which looks for bash, while the others start the tool directly and are denied.
  const Row expected[9] = {
      {"golden_cleanup_session_empty", "failed to run kivo.sh cleanup-session" + denied, 159},
      {"golden_deliver", "setup recvr failed" + denied, 219},
      {"golden_deliver_no_target", "deliver_no_target failed" + kNotFound, 269},
      {"golden_list_empty", "failed to run kivo.sh list" + denied, 87},
      {"golden_session_resume_empty", "failed to run kivo.sh session-resume" + denied, 174},
      {"golden_setup", "failed to run kivo.sh setup testid" + denied, 194},
      {"golden_stop_all", "failed to run kivo.sh stop --all" + denied, 291},
      {"golden_stop_nonexistent", "failed to run kivo.sh stop nosuchid" + denied, 138},
      {"golden_unknown_cmd", "failed to run kivo.sh foobar" + denied, 111},
  };
  // Stays empty and serves as the whole search path. It is declared before the two variables, so
  // PATH is restored before the directory goes away.
  test_support::ScratchDir no_programs;
  ScopedProcessVariable tool("KIVO_BINARY", fake_tool("not_executable.sh"));
  ScopedProcessVariable search_path("PATH", no_programs.path().native());

  runner::CaseTable table = golden_case_table();
  RUNNER_CHECK_EQ(table.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    auto trace = runner::note(std::string(table[i]->name));
    RUNNER_CHECK_EQ(table[i]->name, expected[i].name);
    // The entry is called without arguments, as the runner would call it, so the body gets a
    // context this test cannot pass in; the variables set above are what reach it. An entry of
    // another kind does nothing and then fails the next check.
    test_support::Ending ending =
        ending_of([&] { table[i]->entry.visit([](runner::PlainBody body) { body.call(); }, [](auto) {}); });
    RUNNER_CHECK(ending.failed);
    RUNNER_EXPECT_EQ(ending.message, expected[i].message);
    RUNNER_EXPECT_EQ(ending.line, expected[i].line);
    // Column 10 is the column of a failed start in the bodies, so no entry got as far as a check.
    RUNNER_EXPECT_EQ(ending.column, 10u);
  }
}

}  // namespace
}  // namespace golden
