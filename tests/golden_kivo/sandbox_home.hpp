#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/process/cleanup_registry.hpp"
#include "tests/golden_kivo/case_context.hpp"

namespace golden {

// Owns one private home directory for a case and removes it, with all it
// holds, when destroyed; while the case keeps process groups of its tools
// (runner::CaseScope), the removal waits until the case ends, after them. A
// home made by sandbox_home is also in the process's clean-up registry, so
// that it is removed when the process ends before the case does; one whose
// removal fails stays there for the final clean-up, which warns on standard
// error if it fails again. A failed removal of a home never registered is
// told at once. Move-only.
class SandboxHome {
 public:
  explicit SandboxHome(std::filesystem::path path, runner::CleanupRegistration registration = {})
      : path_(std::move(path)), registration_(std::move(registration)) {}
  ~SandboxHome();
  SandboxHome(SandboxHome&& other) noexcept;
  SandboxHome& operator=(SandboxHome&& other) noexcept;
  SandboxHome(const SandboxHome&) = delete;
  SandboxHome& operator=(const SandboxHome&) = delete;

  // The home's absolute path; empty once moved from.
  const std::filesystem::path& path() const { return path_; }

 private:
  void release() noexcept;
  void remove_now() noexcept;

  std::filesystem::path path_;
  runner::CleanupRegistration registration_;
};

// Removes the home at `path` with everything in it; when that fails, writes
// a warning naming the home and the error to standard error.
void remove_home(const std::filesystem::path& path) noexcept;

// The settings file that names the tool at `tool_text`, byte for byte.
std::string settings_json(std::string_view tool_text);

// Makes `home` ready for the tool: an empty .claude/kivory and a settings
// file naming `settings_tool`. A failed step ends the case.
void prepare_home(const std::filesystem::path& home, const std::filesystem::path& settings_tool);

// A fresh home in the context's temporary directory, prepared for the tool
// named by the context's default location; a failed step ends the case.
SandboxHome sandbox_home(const CaseContext& context);

}  // namespace golden
