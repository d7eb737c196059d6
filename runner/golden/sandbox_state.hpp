#pragma once

#include <filesystem>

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

  std::filesystem::path path;
  CleanupRegistration registration;
};

// Makes a sandbox in `parent` (made absolute against the current folder),
// registered with the process's clean-up under one hold, so that a clean-up
// of the whole process never misses a sandbox that exists. Returns 0, or the
// errno that kept the folder from being made.
int make_sandbox(const std::filesystem::path& parent, Sandbox& into);

// Removes the sandbox folder `path` with everything in it; when that fails,
// writes a warning naming the folder and the error to standard error.
void remove_sandbox_folder(const std::filesystem::path& path) noexcept;

}  // namespace runner::golden
