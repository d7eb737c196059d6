#include "tests/golden_kivo/tool_command.hpp"

#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"
#include "tests/golden_kivo/failure_messages.hpp"
#include "tests/golden_kivo/paths.hpp"

namespace golden {

namespace {

std::vector<std::pair<std::string, std::string>> tool_environment(const SandboxHome& home,
                                                                  const std::string& tool_text) {
  return {{"HOME", home.path().native()}, {"KIVO", tool_text}, {"LIVE", tool_text + " live"}};
}

}  // namespace

std::filesystem::path tool_path(const runner::Environment& environment,
                                const std::filesystem::path& default_tool) {
  std::optional<std::string> value = environment.get("KIVO_BINARY");
  if (value && runner::is_valid_utf8(*value)) return std::filesystem::path(*value);
  return default_tool;
}

ToolCommand tool_command(const SandboxHome& home, const CaseContext& context) {
  const std::filesystem::path tool = tool_path(*context.environment, context.default_tool);
  ToolCommand command;
  command.program = tool.native();
  command.environment = tool_environment(home, slash_text(tool));
  return command;
}

ToolCommand pipeline_command(const SandboxHome& home, std::string_view pipeline, const CaseContext& context) {
  const std::string tool_text = slash_text(context.default_tool);
  std::string script(pipeline);
  if (std::size_t hole = script.find("{}"); hole != std::string::npos) script.replace(hole, 2, tool_text);
  ToolCommand command;
  command.program = context.shell;
  command.arguments = {"-c", std::move(script)};
  command.environment = tool_environment(home, tool_text);
  return command;
}

ToolOutcome run_or_fail(const ToolCommand& command, std::string_view context_text, runner::SourcePosition where) {
  RunResult result = run(command);
  if (result.error != 0) fail(start_failure_message(context_text, runner::describe_os_error(result.error)), where);
  return std::move(result.output);
}

}  // namespace golden
