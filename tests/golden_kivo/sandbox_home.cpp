/*
 * Builds the home directory that a case's tool runs in. sandbox_home makes a sandbox under the
 * environment's temporary directory, and prepare_home then fills it; an error result from either
 * becomes a case failure at a fixed position.
 */
#include "sandbox_home.hpp"

#include "failure_messages.hpp"
#include "file_system.hpp"
#include "paths.hpp"

namespace golden {

namespace {

// Reported as they stand, wherever this code moves; the tests compare the numbers.
constexpr runner::SourcePosition kCreateHome = at(33, 35);
constexpr runner::SourcePosition kCreateKivory = at(35, 56);
constexpr runner::SourcePosition kWriteSettings = at(44, 65);

void fail_on_error(const runner::Result<void, OsError>& done, runner::SourcePosition where) {
  if (!done) fail(unexpected_error_message(done.error().text()), where);
}

}  // namespace

// Inserts the text unescaped, so it must hold no quote or backslash; prepare_home passes it
// through slash_text first.
std::string settings_json(std::string_view tool_text) {
  std::string text = R"({"env":{"KIVO":")";
  text += tool_text;
  text += R"(","LIVE":")";
  text += tool_text;
  text += R"( live"},"hooks":{}})";
  return text;
}

void prepare_home(const std::filesystem::path& home, const std::filesystem::path& settings_tool) {
  // Goes first because it also creates .claude, which the settings file needs.
  fail_on_error(make_directories(home / ".claude" / "kivory"), kCreateKivory);
  fail_on_error(write_file(home / ".claude" / "settings.json", settings_json(slash_text(settings_tool))),
                kWriteSettings);
}

SandboxHome sandbox_home(const CaseContext& context) {
  runner::Result<runner::golden::Sandbox, OsError> made =
      runner::golden::Sandbox::make_in(system_temp_dir(*context.environment));
  if (!made) fail(unexpected_error_message(made.error().text()), kCreateHome);
  // Owned before it is filled, so a throw from prepare_home still removes the sandbox.
  SandboxHome home(std::move(made).value());
  prepare_home(home.path(), context.default_tool);
  return home;
}

}  // namespace golden
