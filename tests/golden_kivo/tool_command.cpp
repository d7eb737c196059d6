/*
 * Builds the commands that golden cases start, either the tool itself or a shell pipeline around
 * it, and runs them. Both builders take their variables from one helper, so KIVO and LIVE agree
 * with the tool each command is meant to use. Only the direct form consults KIVO_BINARY; the
 * pipeline form stays with the default tool.
 */
#include "tool_command.hpp"

#include "failure_messages.hpp"
#include "paths.hpp"
#include "utf8.hpp"

namespace golden {

namespace {

std::vector<std::pair<std::string, std::string>> tool_environment(const SandboxHome& home,
                                                                  const std::string& tool_text) {
  return {{"HOME", home.path().native()}, {"KIVO", tool_text}, {"LIVE", tool_text + " live"}};
}

}  // namespace

std::filesystem::path tool_path(const Environment& environment, const std::filesystem::path& default_tool) {
  std::optional<std::string> value = environment.get("KIVO_BINARY");
  if (value && is_valid_utf8(*value)) return std::filesystem::path(*value);
  return default_tool;
}

runner::golden::Command tool_command(const SandboxHome& home, const CaseContext& context) {
  const std::filesystem::path tool = tool_path(*context.environment, context.default_tool);
  runner::golden::Command command;
  // The program keeps its native spelling while KIVO and LIVE get slashes: /other\dir/kivo is
  // started as written but named /other/dir/kivo.
  command.program = tool.native();
  command.environment = tool_environment(home, slash_text(tool));
  return command;
}

runner::golden::Command pipeline_command(const SandboxHome& home, std::string_view pipeline,
                                         const CaseContext& context) {
  const std::string tool_text = slash_text(context.default_tool);
  std::string script(pipeline);
  // Only the first {} is replaced, and a pipeline without one goes to the shell unchanged.
  if (std::size_t hole = script.find("{}"); hole != std::string::npos) script.replace(hole, 2, tool_text);
  runner::golden::Command command;
  command.program = context.shell;
  command.arguments = {"-c", std::move(script)};
  command.environment = tool_environment(home, tool_text);
  return command;
}

runner::golden::Outcome run_or_fail(const runner::golden::Command& command, std::string_view context_text,
                                    runner::SourcePosition where) {
  runner::Result<runner::golden::Outcome, runner::golden::RunError> result = runner::golden::run(command);
  // A start error ends the case here, so the value below is taken only from a successful result.
  if (!result) fail(start_failure_message(context_text, result.error().error.text()), where);
  return std::move(result).value();
}

}  // namespace golden
