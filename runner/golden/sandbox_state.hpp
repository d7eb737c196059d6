#pragma once

#include <filesystem>
#include <memory>

#include "runner/golden.hpp"
#include "runner/process/cleanup_registry.hpp"

namespace runner::golden {

// The folder a Sandbox owns and its entry in a clean-up registry (empty when
// it has none). Destroying it removes the folder now: a folder that cannot
// be removed stays registered for the registry's final clean-up, which
// warns if that fails too; one never registered is warned about at once.
struct Sandbox::State {
  State(std::filesystem::path folder, CleanupRegistration entry)
      : path(std::move(folder)), registration(std::move(entry)) {}
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The sandbox that owns `state`.
  static Sandbox adopt(std::unique_ptr<State> state) { return Sandbox(std::move(state)); }

  std::filesystem::path path;
  CleanupRegistration registration;
};

// Removes the sandbox folder `path` with everything in it; when that fails,
// writes a warning naming the folder and the error to standard error.
void remove_sandbox_folder(const std::filesystem::path& path) noexcept;

}  // namespace runner::golden
