#include "tests/golden_kivo/sandbox_home.hpp"

#include <memory>

#include "runner/golden/sandbox_state.hpp"
#include "runner/support/os_error.hpp"
#include "tests/golden_kivo/failure_messages.hpp"
#include "tests/golden_kivo/file_system.hpp"
#include "tests/golden_kivo/paths.hpp"
#include "tests/golden_kivo/temp_dir.hpp"

namespace golden {

namespace {

constexpr runner::SourcePosition kCreateHome = at(33, 35);
constexpr runner::SourcePosition kCreateKivory = at(35, 56);
constexpr runner::SourcePosition kWriteSettings = at(44, 65);

void fail_on_error(int error, runner::SourcePosition where) {
  if (error != 0) fail(unexpected_error_message(runner::describe_os_error(error)), where);
}

}  // namespace

SandboxHome::SandboxHome(std::filesystem::path path, runner::CleanupRegistration registration)
    : sandbox_(std::make_unique<runner::golden::Sandbox::State>(std::move(path), std::move(registration))) {}

void remove_home(const std::filesystem::path& path) noexcept { runner::golden::remove_sandbox_folder(path); }

std::string settings_json(std::string_view tool_text) {
  std::string text = R"({"env":{"KIVO":")";
  text += tool_text;
  text += R"(","LIVE":")";
  text += tool_text;
  text += R"( live"},"hooks":{}})";
  return text;
}

void prepare_home(const std::filesystem::path& home, const std::filesystem::path& settings_tool) {
  fail_on_error(make_directories(home / ".claude" / "kivory"), kCreateKivory);
  fail_on_error(write_file(home / ".claude" / "settings.json", settings_json(slash_text(settings_tool))),
                kWriteSettings);
}

SandboxHome sandbox_home(const CaseContext& context) {
  runner::golden::Sandbox sandbox(std::unique_ptr<runner::golden::Sandbox::State>{});
  fail_on_error(runner::golden::make_sandbox(system_temp_dir(*context.environment), sandbox), kCreateHome);
  SandboxHome home(std::move(sandbox));
  prepare_home(home.path(), context.default_tool);
  return home;
}

}  // namespace golden
