#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace runner::review {

// The suffix that names a pending file: the new value of the golden file
// whose path is the pending file's without it.
inline constexpr std::string_view kPendingSuffix = ".pending";

// One value waiting for review: the pending file that holds it, the golden
// file it would replace (which may not exist yet), and the name shown for it.
struct PendingFile {
  std::filesystem::path pending;
  std::filesystem::path golden;
  std::string shown;
};

// What a search found: the pending files sorted by shown name, or, when
// `error` is not empty, the message that names the folder it could not read.
struct PendingSearch {
  std::vector<PendingFile> files;
  std::string error;
};

// The pending files below each of `folders`, recursively, each beside its
// golden file. Folders of other tools are not entered: version-control
// folders (.git, .hg, .svn, .jj) and build folders (those that hold a
// CMakeCache.txt). Links are never followed below a folder given, so the
// search stays inside it; only regular files count.
PendingSearch find_pending_files(const std::vector<std::filesystem::path>& folders);

// The pending files below `store`, a folder laid out like the project: the
// one at <store>/<relative>.pending holds the value of <root>/<relative>,
// and is shown as <relative>.
PendingSearch find_pending_files_in_store(const std::filesystem::path& store, const std::filesystem::path& root);

}  // namespace runner::review
