#pragma once

#include <filesystem>
#include <string>

#include "environment.hpp"
#include "runner/golden.hpp"
#include "runner/result.hpp"

namespace golden {

// What the cases take from outside themselves: the environment (KIVO_BINARY,
// TMPDIR), the golden directory, the tool's default location (named in the
// settings file and in pipelines), the shell that runs pipelines, and the
// mode of the golden checks (comparing unless set), or the message with
// which every golden check fails when the mode asked for is not valid.
struct CaseContext {
  const Environment* environment = nullptr;
  std::filesystem::path golden_dir;
  std::filesystem::path default_tool;
  std::string shell;
  runner::Result<runner::golden::RecordMode, std::string> golden_mode = runner::golden::RecordMode::comparing();
};

// The context of a real run: this process's environment, golden_dir(),
// default_tool_path(), bash, and the mode that GOLDEN_RECORD asks for.
CaseContext default_context();

}  // namespace golden
