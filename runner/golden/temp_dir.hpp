#pragma once

#include <filesystem>

#include "runner/support/environment.hpp"

namespace runner::golden {

// The system's temporary directory: TMPDIR when set and not empty, else the
// platform's default.
std::filesystem::path system_temp_dir(const runner::Environment& environment);

// A newly created directory's absolute path, or the errno that prevented it
// (`error` is 0 on success).
struct TempDir {
  std::filesystem::path path;
  int error = 0;
};

// Creates a new directory ".tmp" + six random ASCII letters or digits inside
// `parent` (made absolute against the current directory), private to the
// user; a name that exists already is replaced by a fresh one. Beside it, a
// lock file (its name + kOwnerLockSuffix) stays locked while this process
// owns the folder, and the folder is noted for removal at a second
// interrupt; remove_tree releases both once the folder is gone. The first
// call for a parent in a process removes there the folders of runners that
// ended without removing them (killed): those whose lock file nobody holds.
// Safe to call from many threads at once.
TempDir create_temp_dir(const std::filesystem::path& parent);

// Removes `path` and everything below it, at any depth and without
// recursion, never following a symbolic link (a link is removed, its target
// is left alone) and never leaving the tree (no other file system is
// entered). Returns 0 when nothing of it is left (also when it did not
// exist; a folder made by create_temp_dir is then released as said there),
// else the errno of the first step that failed; what cannot be
// removed stays. ESTALE means that a directory moved while it was being
// emptied, so the removal stopped rather than work outside the tree.
int remove_tree(const std::filesystem::path& path) noexcept;

}  // namespace runner::golden
