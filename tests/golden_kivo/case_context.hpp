#pragma once

#include <filesystem>
#include <string>

#include "runner/environment.hpp"

namespace golden {

// What the cases take from outside themselves: the environment (KIVO_BINARY,
// TMPDIR), the golden directory, the tool's default location (named in the
// settings file and in pipelines) and the shell that runs pipelines.
struct CaseContext {
  const runner::Environment* environment = nullptr;
  std::filesystem::path golden_dir;
  std::filesystem::path default_tool;
  std::string shell;
};

// The context of a real run: this process's environment, golden_dir(),
// default_tool_path() and bash.
CaseContext default_context();

}  // namespace golden
