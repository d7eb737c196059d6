#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "case_context.hpp"
#include "runner/golden.hpp"

namespace golden {

// Owns one private home directory for a case: a sandbox of the golden
// library, so it is removed, with all it holds, when destroyed (after the
// process groups of the case's tools, while the case keeps them), and by the
// process's clean-up when the process ends before the case does. Move-only.
class SandboxHome {
 public:
  explicit SandboxHome(runner::golden::Sandbox sandbox) : sandbox_(std::move(sandbox)) {}

  // The home's absolute path; empty once moved from.
  const std::filesystem::path& path() const { return sandbox_.path(); }

 private:
  runner::golden::Sandbox sandbox_;
};

// The settings file that names the tool at `tool_text`, byte for byte.
std::string settings_json(std::string_view tool_text);

// Makes `home` ready for the tool: an empty .claude/kivory and a settings
// file naming `settings_tool`. A failed step ends the case.
void prepare_home(const std::filesystem::path& home, const std::filesystem::path& settings_tool);

// A fresh home in the context's temporary directory, prepared for the tool
// named by the context's default location; a failed step ends the case.
SandboxHome sandbox_home(const CaseContext& context);

}  // namespace golden
