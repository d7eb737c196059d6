#include <memory>
#include <new>

#include "runner/golden/sandbox_parent.hpp"
#include "runner/golden/sandbox_state.hpp"
#include "runner/golden/temp_dir.hpp"
#include "runner/process/case_scope.hpp"
#include "runner/streams/standard_streams.hpp"
#include "runner/support/environment.hpp"
#include "runner/support/os_error.hpp"

namespace runner::golden {

namespace {

void warn_not_removed(const std::filesystem::path& path, int error) noexcept {
  try {
    write_standard_error("warning: could not remove the sandbox home " + path.native() + ": " +
                         describe_os_error(error) + "\n");
  } catch (...) {
    // No memory for the message either.
  }
}

}  // namespace

Sandbox::State::~State() {
  int error = 0;
  const bool kept = registration.retire_or_keep([&] {
    error = remove_tree(path);
    return error == 0;
  });
  if (error != 0 && !kept) warn_not_removed(path, error);
}

void remove_sandbox_folder(const std::filesystem::path& path) noexcept {
  if (const int error = remove_tree(path)) warn_not_removed(path, error);
}

// The sandbox is registered with the process's clean-up under the same hold
// that makes its folder, so that a clean-up of the whole process never
// misses a sandbox that exists.
Result<Sandbox, OsError> Sandbox::make_in(const std::filesystem::path& parent) {
  CleanupRegistry& registry = process_cleanup();
  std::unique_ptr<State> state;
  {
    CleanupRegistry::Hold hold(registry);
    TempDir created = create_temp_dir(parent);
    if (created.error != 0) return failed(OsError{created.error});
    const std::filesystem::path path = created.path;
    try {
      state = std::make_unique<State>(
          path, CleanupRegistration(registry, registry.add_action(hold, [path] { remove_sandbox_folder(path); })));
    } catch (const std::bad_alloc&) {
      remove_tree(path);
      return failed(OsError{ENOMEM});
    }
  }
  return Sandbox(std::move(state));
}

Sandbox::Sandbox(CallSite where) {
  const std::filesystem::path parent = sandbox_parent(Environment::process());
  Result<Sandbox, OsError> made = make_in(parent);
  if (!made) fail("cannot make a sandbox in " + parent.native() + ": " + made.error().text(), where);
  *this = std::move(made).value();
}

Sandbox::Sandbox(std::unique_ptr<State> state) : state_(std::move(state)) {}

Sandbox::Sandbox(Sandbox&& other) noexcept = default;

Sandbox& Sandbox::operator=(Sandbox&& other) noexcept {
  if (this != &other) {
    Sandbox released(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

Sandbox::~Sandbox() {
  if (!state_) return;
  // Processes the case's programs left may still write here: the folder
  // goes once the case has ended them.
  if (CaseScope* scope = current_case_scope(); scope != nullptr && scope->keeps_process_groups()) {
    try {
      std::shared_ptr<State> kept(std::move(state_));
      scope->defer([kept] { (void)kept; });
      return;
    } catch (const std::bad_alloc&) {
      // The shared state, or the room to defer it, ran short: the folder
      // goes now, when `kept` (or state_) is destroyed.
    }
  }
}

const std::filesystem::path& Sandbox::path() const {
  static const std::filesystem::path none;
  return state_ ? state_->path : none;
}

}  // namespace runner::golden
