/*
 * Checks how the tool path is chosen, how commands are built from it and what running them yields.
 * The cases on paths and command fields start nothing; the last ones run fake scripts through the
 * shell or try a program that does not exist. ScratchContext holds the environment and default
 * tool, and a case may change either between two builder calls, because the builders read them
 * anew on each call.
 */
#include "tool_command.hpp"

#include "failure_messages.hpp"
#include "paths.hpp"
#include "test_support.hpp"
#include "runner/expression_checks.hpp"

namespace golden {
namespace {

using test_support::fake_tool;
using test_support::RunOutcome;
using test_support::ScratchContext;
using Pairs = std::vector<std::pair<std::string, std::string>>;

RUNNER_CASE(tool_path_kivo_binary_wins_when_it_is_text) {
  struct Row {
    std::optional<std::string> kivo_binary;
    std::string expected;
  };
  // An empty string is valid UTF-8, so it wins and gives an empty path, while the byte 0xFF can
  // never occur in UTF-8 and sends the choice back to the default.
  const std::vector<Row> rows = {
      {std::nullopt, "/root/target/debug/kivo.exe"},
      {"/elsewhere/kivo", "/elsewhere/kivo"},
      {"", ""},
      {"relative/kivo", "relative/kivo"},
      {"/bad\xFF/kivo", "/root/target/debug/kivo.exe"},
  };
  for (const Row& row : rows) {
    MapEnvironment environment;
    // A nullopt row leaves the variable unset, which is a different input from the row that sets
    // it to an empty string.
    if (row.kivo_binary) environment.set("KIVO_BINARY", *row.kivo_binary);
    RUNNER_EXPECT_EQ(tool_path(environment, "/root/target/debug/kivo.exe").native(), row.expected);
  }
}

RUNNER_CASE(tool_path_default_location_is_under_the_project_root) {
  RUNNER_EXPECT_EQ(default_tool_path().native(), GOLDEN_PROJECT_ROOT "/target/debug/kivo.exe");
}

RUNNER_CASE(slash_text_turns_backslashes_into_slashes_and_replaces_invalid_bytes) {
  RUNNER_EXPECT_EQ(slash_text("C:\\work\\proj\\target\\debug\\kivo.exe"), "C:/work/proj/target/debug/kivo.exe");
  RUNNER_EXPECT_EQ(slash_text("/a b/'q'/c"), "/a b/'q'/c");
  // The byte 0xFF becomes EF BF BD, the UTF-8 form of U+FFFD, while the valid text around it is
  // kept.
  RUNNER_EXPECT_EQ(slash_text("/x\xFFy\\z"), "/x\xEF\xBF\xBDy/z");
}

RUNNER_CASE(tool_command_direct_run_names_the_tool_in_kivo_and_live) {
  ScratchContext scratch("/root/target/debug/kivo.exe");
  const SandboxHome home = sandbox_home(scratch.context());
  runner::golden::Command plain = tool_command(home, scratch.context()).arg("stop").arg("--all");
  RUNNER_EXPECT_EQ(plain.program, "/root/target/debug/kivo.exe");
  RUNNER_EXPECT_EQ(plain.arguments, (std::vector<std::string>{"stop", "--all"}));
  // The pairs are compared as a vector, so their order counts as well as their contents.
  RUNNER_EXPECT_EQ(plain.environment, (Pairs{{"HOME", home.path().native()},
                                             {"KIVO", "/root/target/debug/kivo.exe"},
                                             {"LIVE", "/root/target/debug/kivo.exe live"}}));

  scratch.environment().set("KIVO_BINARY", "/other\\dir/kivo");
  runner::golden::Command overridden = tool_command(home, scratch.context());
  RUNNER_EXPECT_EQ(overridden.program, "/other\\dir/kivo");
  RUNNER_EXPECT_EQ(
      overridden.environment,
      (Pairs{{"HOME", home.path().native()}, {"KIVO", "/other/dir/kivo"}, {"LIVE", "/other/dir/kivo live"}}));
}

RUNNER_CASE(tool_command_pipeline_always_uses_the_default_tool) {
  ScratchContext scratch("/root/target/debug/kivo.exe");
  // This override must leave no trace: /other/kivo may appear neither in the script nor in KIVO or
  // LIVE.
  scratch.environment().set("KIVO_BINARY", "/other/kivo");
  const SandboxHome home = sandbox_home(scratch.context());
  runner::golden::Command command =
      pipeline_command(home, "echo 'msg' | {} deliver nosuchid fromid", scratch.context());
  RUNNER_EXPECT_EQ(command.program, "bash");
  RUNNER_EXPECT_EQ(command.arguments, (std::vector<std::string>{
                                          "-c", "echo 'msg' | /root/target/debug/kivo.exe deliver nosuchid fromid"}));
  RUNNER_EXPECT_EQ(command.environment, (Pairs{{"HOME", home.path().native()},
                                               {"KIVO", "/root/target/debug/kivo.exe"},
                                               {"LIVE", "/root/target/debug/kivo.exe live"}}));
}

RUNNER_CASE(tool_command_pipeline_feeds_one_line_and_passes_the_last_exit_code) {
  ScratchContext scratch(fake_tool("report_run.sh"));
  const SandboxHome home = sandbox_home(scratch.context());
  RunOutcome result =
      runner::golden::run(pipeline_command(home, "echo 'hello world' | {} deliver recvr senderid", scratch.context()));
  RUNNER_CHECK(result.ok());
  RUNNER_EXPECT_EQ(result->exit_code, 0);
  // The three arguments are matched as one string, so their order and adjacency are checked too,
  // while other output from the script is ignored.
  RUNNER_EXPECT_NE(result->stdout_bytes.find("arg=deliver\narg=recvr\narg=senderid\n"), std::string::npos);
  RUNNER_EXPECT_NE(result->stdout_bytes.find("stdin=[hello world]\n"), std::string::npos);

  // The next pipeline_command call picks up this new default tool, so the same scratch context and
  // home serve both runs.
  scratch.context().default_tool = fake_tool("exit_42.sh");
  result = runner::golden::run(pipeline_command(home, "echo 'msg' | {} deliver nosuchid fromid", scratch.context()));
  RUNNER_CHECK(result.ok());
  // Without pipefail a shell pipeline ends with the status of its last command, so 42 comes from
  // the tool and not from echo, which returns 0.
  RUNNER_EXPECT_EQ(result->exit_code, 42);
}

RUNNER_CASE(tool_command_start_error_ends_the_case_with_its_context_text) {
  ScratchContext scratch("/nonexistent/kivo.exe");
  const SandboxHome home = sandbox_home(scratch.context());
  // The position 219, 10 is made up and must come back unchanged, which shows that the ending
  // carries the caller's position and not the place inside run_or_fail.
  test_support::Ending ending = test_support::ending_of(
      [&] { run_or_fail(tool_command(home, scratch.context()), "setup recvr failed", at(219, 10)); });
  RUNNER_EXPECT_EQ(ending.message, "setup recvr failed: os error 2 (NotFound): No such file or directory");
  RUNNER_EXPECT_EQ(ending.line, 219u);
  RUNNER_EXPECT_EQ(ending.column, 10u);
}

}  // namespace
}  // namespace golden
