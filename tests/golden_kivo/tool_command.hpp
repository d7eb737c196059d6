#pragma once

#include <filesystem>
#include <string_view>

#include "runner/case_failure.hpp"
#include "runner/support/environment.hpp"
#include "tests/golden_kivo/case_context.hpp"
#include "tests/golden_kivo/process.hpp"
#include "tests/golden_kivo/sandbox_home.hpp"

namespace golden {

// The tool to run: KIVO_BINARY when set to valid UTF-8 (even empty or
// relative), else default_tool.
std::filesystem::path tool_path(const runner::Environment& environment,
                                const std::filesystem::path& default_tool);

// A direct run of tool_path() (over the context's environment and default
// tool) in `home` with HOME, KIVO and LIVE set; the
// case appends its words.
ToolCommand tool_command(const SandboxHome& home, const CaseContext& context);

// `shell -c` with `pipeline` (its one "{}" replaced by the default tool's
// slash text), with HOME, KIVO and LIVE naming the default tool.
ToolCommand pipeline_command(const SandboxHome& home, std::string_view pipeline, const CaseContext& context);

// Runs `command`; a start error ends the case with `context_text`, ": " and
// the error's description, at `where`. A stream that could not be read is
// empty in the outcome, and compared as such.
ToolOutcome run_or_fail(const ToolCommand& command, std::string_view context_text, runner::SourcePosition where);

}  // namespace golden
