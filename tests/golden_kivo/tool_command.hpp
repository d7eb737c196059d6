#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/case_failure.hpp"
#include "runner/environment.hpp"
#include "tests/golden_kivo/case_context.hpp"
#include "tests/golden_kivo/sandbox_home.hpp"

namespace golden {

// One prepared run of the tool, used once: the program (a path, or a bare
// name looked up on PATH), its arguments and the environment entries set on
// top of this process's own. No input, no time limit, no working directory.
struct ToolCommand {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;

  // Appends one argument.
  ToolCommand& arg(std::string word) {
    arguments.push_back(std::move(word));
    return *this;
  }
};

// What a run that started left: the exit code (-1 after a signal) and the
// bytes of both output streams, unchanged.
struct ToolOutcome {
  std::int32_t exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// The outcome of `run`: `error` is 0 when `outcome` holds the run's result,
// else the errno that kept the tool from starting (or from being waited for).
struct RunResult {
  int error = 0;
  ToolOutcome outcome;
};

// The tool to run: KIVO_BINARY when set to valid UTF-8 (even empty or
// relative), else default_tool.
std::filesystem::path tool_path(const runner::Environment& environment,
                                const std::filesystem::path& default_tool);
std::filesystem::path tool_path();

// A direct run of tool_path() in `home` with HOME, KIVO and LIVE set; the
// case appends its words.
ToolCommand tool_command(const SandboxHome& home, const CaseContext& context);
ToolCommand tool_command(const SandboxHome& home);

// `shell -c` with `pipeline` (its one "{}" replaced by the default tool's
// slash text), with HOME, KIVO and LIVE naming the default tool.
ToolCommand pipeline_command(const SandboxHome& home, std::string_view pipeline, const CaseContext& context);
ToolCommand pipeline_command(const SandboxHome& home, std::string_view pipeline);

// Runs `command` to its end and captures its output.
RunResult run(const ToolCommand& command);

// Runs `command`; a start error ends the case with `context_text`, ": " and
// the error's description, at `where`.
ToolOutcome run_or_fail(const ToolCommand& command, std::string_view context_text, runner::SourcePosition where);

}  // namespace golden
