#pragma once

#include <filesystem>
#include <string_view>

#include "case_context.hpp"
#include "environment.hpp"
#include "runner/golden.hpp"
#include "runner/source_position.hpp"
#include "sandbox_home.hpp"

namespace golden {

// The tool to run: KIVO_BINARY when set to valid UTF-8 (even empty or
// relative), else default_tool.
std::filesystem::path tool_path(const Environment& environment, const std::filesystem::path& default_tool);

// A direct run of tool_path() (over the context's environment and default
// tool) in `home` with HOME, KIVO and LIVE set, no input, no time limit and
// no working folder of its own; the case appends its words.
runner::golden::Command tool_command(const SandboxHome& home, const CaseContext& context);

// `shell -c` with `pipeline` (its one "{}" replaced by the default tool's
// slash text), with HOME, KIVO and LIVE naming the default tool.
runner::golden::Command pipeline_command(const SandboxHome& home, std::string_view pipeline,
                                         const CaseContext& context);

// Runs `command`; a start error ends the case with `context_text`, ": " and
// the error's description, at `where`. A stream that could not be read is
// empty in the outcome, and compared as such.
runner::golden::Outcome run_or_fail(const runner::golden::Command& command, std::string_view context_text,
                                    runner::SourcePosition where);

}  // namespace golden
