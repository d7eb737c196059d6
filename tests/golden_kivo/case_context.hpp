#pragma once

#include <filesystem>
#include <string>

#include "runner/support/environment.hpp"
#include "tests/golden_kivo/golden_recorder.hpp"

namespace golden {

// What the cases take from outside themselves: the environment (KIVO_BINARY,
// TMPDIR), the golden directory, the tool's default location (named in the
// settings file and in pipelines), the shell that runs pipelines, and the
// recorder when the golden checks record instead of comparing, or the
// message with which every golden check fails when the mode is not valid.
struct CaseContext {
  const runner::Environment* environment = nullptr;
  std::filesystem::path golden_dir;
  std::filesystem::path default_tool;
  std::string shell;
  const GoldenRecorder* recorder = nullptr;
  std::string golden_mode_error = {};
};

// The context of a real run: this process's environment, golden_dir(),
// default_tool_path(), bash, and the mode that GOLDEN_RECORD asks for.
CaseContext default_context();

}  // namespace golden
