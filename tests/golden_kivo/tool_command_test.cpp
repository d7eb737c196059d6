#include "tests/golden_kivo/tool_command.hpp"

#include <gtest/gtest.h>

#include "tests/golden_kivo/failure_messages.hpp"
#include "tests/golden_kivo/paths.hpp"
#include "tests/golden_kivo/test_support.hpp"

namespace golden {
namespace {

using test_support::fake_tool;
using test_support::ScratchContext;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(ToolPath, KivoBinaryWinsWhenItIsText) {
  struct Row {
    std::optional<std::string> kivo_binary;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {std::nullopt, "/root/target/debug/kivo.exe"},
      {"/elsewhere/kivo", "/elsewhere/kivo"},
      {"", ""},
      {"relative/kivo", "relative/kivo"},
      {"/bad\xFF/kivo", "/root/target/debug/kivo.exe"},
  };
  for (const Row& row : rows) {
    runner::MapEnvironment environment;
    if (row.kivo_binary) environment.set("KIVO_BINARY", *row.kivo_binary);
    EXPECT_EQ(tool_path(environment, "/root/target/debug/kivo.exe").native(), row.expected);
  }
}

TEST(ToolPath, DefaultLocationIsUnderTheProjectRoot) {
  EXPECT_EQ(default_tool_path().native(), GOLDEN_PROJECT_ROOT "/target/debug/kivo.exe");
}

TEST(SlashText, TurnsBackslashesIntoSlashesAndReplacesInvalidBytes) {
  EXPECT_EQ(slash_text("C:\\work\\proj\\target\\debug\\kivo.exe"), "C:/work/proj/target/debug/kivo.exe");
  EXPECT_EQ(slash_text("/a b/'q'/c"), "/a b/'q'/c");
  EXPECT_EQ(slash_text("/x\xFFy\\z"), "/x\xEF\xBF\xBDy/z");
}

TEST(ToolCommand, DirectRunNamesTheToolInKivoAndLive) {
  ScratchContext scratch("/root/target/debug/kivo.exe");
  SandboxHome home(scratch.scratch() / "home");
  ToolCommand plain = tool_command(home, scratch.context()).arg("stop").arg("--all");
  EXPECT_EQ(plain.program, "/root/target/debug/kivo.exe");
  EXPECT_EQ(plain.arguments, (std::vector<std::string>{"stop", "--all"}));
  EXPECT_EQ(plain.environment, (Pairs{{"HOME", home.path().native()},
                                      {"KIVO", "/root/target/debug/kivo.exe"},
                                      {"LIVE", "/root/target/debug/kivo.exe live"}}));

  scratch.environment().set("KIVO_BINARY", "/other\\dir/kivo");
  ToolCommand overridden = tool_command(home, scratch.context());
  EXPECT_EQ(overridden.program, "/other\\dir/kivo");
  EXPECT_EQ(overridden.environment,
            (Pairs{{"HOME", home.path().native()}, {"KIVO", "/other/dir/kivo"}, {"LIVE", "/other/dir/kivo live"}}));
}

TEST(ToolCommand, PipelineAlwaysUsesTheDefaultTool) {
  ScratchContext scratch("/root/target/debug/kivo.exe");
  scratch.environment().set("KIVO_BINARY", "/other/kivo");
  SandboxHome home(scratch.scratch() / "home");
  ToolCommand command = pipeline_command(home, "echo 'msg' | {} deliver nosuchid fromid", scratch.context());
  EXPECT_EQ(command.program, "bash");
  EXPECT_EQ(command.arguments,
            (std::vector<std::string>{"-c", "echo 'msg' | /root/target/debug/kivo.exe deliver nosuchid fromid"}));
  EXPECT_EQ(command.environment, (Pairs{{"HOME", home.path().native()},
                                        {"KIVO", "/root/target/debug/kivo.exe"},
                                        {"LIVE", "/root/target/debug/kivo.exe live"}}));
}

TEST(ToolCommand, PipelineFeedsOneLineAndPassesTheLastExitCode) {
  ScratchContext scratch(fake_tool("report_run.sh"));
  SandboxHome home(scratch.scratch() / "home");
  RunResult result = run(pipeline_command(home, "echo 'hello world' | {} deliver recvr senderid", scratch.context()));
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.exit_code, 0);
  EXPECT_NE(result.output.stdout_bytes.find("arg=deliver\narg=recvr\narg=senderid\n"), std::string::npos);
  EXPECT_NE(result.output.stdout_bytes.find("stdin=[hello world]\n"), std::string::npos);

  scratch.context().default_tool = fake_tool("exit_42.sh");
  result = run(pipeline_command(home, "echo 'msg' | {} deliver nosuchid fromid", scratch.context()));
  ASSERT_EQ(result.error, 0);
  EXPECT_EQ(result.output.exit_code, 42);
}

TEST(ToolCommand, StartErrorEndsTheCaseWithItsContextText) {
  ScratchContext scratch("/nonexistent/kivo.exe");
  SandboxHome home(scratch.scratch() / "home");
  test_support::Ending ending =
      test_support::ending_of([&] { run_or_fail(tool_command(home, scratch.context()), "setup recvr failed", at(219, 10)); });
  EXPECT_EQ(ending.message, "setup recvr failed: os error 2 (NotFound): No such file or directory");
  EXPECT_EQ(ending.line, 219u);
  EXPECT_EQ(ending.column, 10u);
}

}  // namespace
}  // namespace golden
