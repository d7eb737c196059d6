#include "tests/golden_kivo/sandbox_home.hpp"

#include <memory>
#include <new>

#include "runner/process/case_scope.hpp"
#include "runner/support/os_error.hpp"
#include "runner/streams/standard_streams.hpp"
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

SandboxHome::~SandboxHome() { release(); }

SandboxHome::SandboxHome(SandboxHome&& other) noexcept
    : path_(std::move(other.path_)), registration_(std::move(other.registration_)) {
  other.path_.clear();
}

SandboxHome& SandboxHome::operator=(SandboxHome&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    registration_ = std::move(other.registration_);
    other.path_.clear();
  }
  return *this;
}

namespace {

void warn_not_removed(const std::filesystem::path& path, int error) noexcept {
  try {
    runner::write_standard_error("warning: could not remove the sandbox home " + path.native() + ": " +
                                 runner::describe_os_error(error) + "\n");
  } catch (...) {
    // No memory for the message either.
  }
}

}  // namespace

void SandboxHome::release() noexcept {
  if (path_.empty()) return;
  // Processes the case's tools left may still write here: the home goes
  // once the case has ended them.
  if (runner::CaseScope* scope = runner::current_case_scope(); scope != nullptr && scope->keeps_process_groups()) {
    std::shared_ptr<SandboxHome> kept;
    try {
      // The move happens only once the room for it is there.
      kept = std::make_shared<SandboxHome>(std::move(*this));
      scope->defer([kept] { kept->remove_now(); });
      return;
    } catch (const std::bad_alloc&) {
      // Removed now, wherever it is held.
      if (kept) {
        kept->remove_now();
        return;
      }
    }
  }
  remove_now();
}

void SandboxHome::remove_now() noexcept {
  if (path_.empty()) return;
  // A home that cannot be removed now (descriptors or memory ran short)
  // stays registered: the process's final clean-up tries again and warns
  // only if that fails too. A home never registered is warned about now.
  int error = 0;
  const bool kept = registration_.retire_or_keep([&] {
    error = remove_tree(path_);
    return error == 0;
  });
  if (error != 0 && !kept) warn_not_removed(path_, error);
  path_.clear();
}

void remove_home(const std::filesystem::path& path) noexcept {
  if (const int error = remove_tree(path)) warn_not_removed(path, error);
}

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
  const std::filesystem::path parent = system_temp_dir(*context.environment);
  runner::CleanupRegistry& registry = runner::process_cleanup();
  std::filesystem::path path;
  runner::CleanupRegistration registration;
  {
    // Made and registered under one hold, so that a clean-up of the whole
    // process never misses a home that exists.
    runner::CleanupRegistry::Hold hold(registry);
    TempDir created = create_temp_dir(parent);
    fail_on_error(created.error, kCreateHome);
    path = std::move(created.path);
    registration = runner::CleanupRegistration(registry, registry.add_action(hold, [path] { remove_home(path); }));
  }
  SandboxHome home(std::move(path), std::move(registration));
  prepare_home(home.path(), context.default_tool);
  return home;
}

}  // namespace golden
