/*
 * Searches folder trees for pending files and works out the golden path and shown name of each.
 * Both searches check the starting folder, walk it depth first, derive the names from the paths
 * found, then sort and drop duplicates. The first folder that cannot be read ends the search, and
 * the files found so far are discarded in favour of the message.
 */
#include "runner/review/pending_files.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "runner/support/concat.hpp"
#include "runner/support/os_error.hpp"

namespace runner::review {

namespace {

constexpr std::array<std::string_view, 4> kVersionControlFolders = {".git", ".hg", ".svn", ".jj"};

bool is_pending_name(std::string_view name) {
  // The strict size test refuses a file named just ".pending", whose golden file would have no
  // name.
  return name.size() > kPendingSuffix.size() && name.ends_with(kPendingSuffix);
}

bool skipped_folder(const std::filesystem::path& folder, std::string_view name) {
  if (std::find(kVersionControlFolders.begin(), kVersionControlFolders.end(), name) != kVersionControlFolders.end()) {
    return true;
  }
  struct stat info {};
  // Whatever bears this name marks a build folder, even a dangling link, since lstat does not
  // follow it.
  return ::lstat((folder / "CMakeCache.txt").c_str(), &info) == 0;
}

// Collects the pending files below `folder` into `found` (paths as reached
// from `folder`); false with `error` set when a folder cannot be read.
bool walk(const std::filesystem::path& folder, bool skip_tools, std::vector<std::filesystem::path>& found,
          std::string& error) {
  // The starting folder itself is never put to the skip test, so a build folder given by name is
  // still searched.
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    error = concat({"cannot read folder ", folder.native(), ": ", describe_os_error(errno)});
    return false;
  }
  std::vector<std::filesystem::path> folders;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it is
  // cleared beforehand.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::filesystem::path path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;  // gone since the listing
    // lstat reports a link as a link, so links to folders or files match neither branch and cannot
    // lead out of the tree or into a loop.
    if (S_ISDIR(info.st_mode)) {
      if (!skip_tools || !skipped_folder(path, name)) folders.push_back(path);
    } else if (S_ISREG(info.st_mode) && is_pending_name(name)) {
      found.push_back(path);
    }
    errno = 0;
  }
  // Kept before closedir, which may change errno.
  const int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) {
    error = concat({"cannot read folder ", folder.native(), ": ", describe_os_error(read_error)});
    return false;
  }
  // Subfolders are entered only after the listing is closed, so a deep tree holds just one folder
  // open at a time.
  for (const std::filesystem::path& below : folders) {
    if (!walk(below, skip_tools, found, error)) return false;
  }
  return true;
}

bool open_folder(const std::filesystem::path& folder, std::string& error) {
  struct stat info {};
  // stat follows links, unlike the walk, so a starting folder may itself be a link to a folder.
  if (::stat(folder.c_str(), &info) != 0) {
    error = concat({"cannot read folder ", folder.native(), ": ", describe_os_error(errno)});
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = concat({"not a folder: ", folder.native()});
    return false;
  }
  return true;
}

std::filesystem::path without_suffix(const std::filesystem::path& path) {
  std::string text = path.native();
  // The path must end in the suffix, or the size could wrap around; the paths that walk collects
  // all do.
  text.resize(text.size() - kPendingSuffix.size());
  return text;
}

void sort_by_name(std::vector<PendingFile>& files) {
  // Sorting comes first because unique drops only neighbours. Duplicates arise when the given
  // folders overlap: "tests" and "tests/a" both reach "tests/a/x.pending".
  std::sort(files.begin(), files.end(), [](const PendingFile& a, const PendingFile& b) { return a.shown < b.shown; });
  files.erase(std::unique(files.begin(), files.end(),
                          [](const PendingFile& a, const PendingFile& b) { return a.shown == b.shown; }),
              files.end());
}

}  // namespace

PendingSearch find_pending_files(const std::vector<std::filesystem::path>& folders) {
  PendingSearch search;
  for (const std::filesystem::path& folder : folders) {
    std::vector<std::filesystem::path> found;
    // Tool folders are skipped here, while the store search below enters every folder.
    if (!open_folder(folder, search.error) || !walk(folder, true, found, search.error)) return {{}, search.error};
    // "./tests/x" is named "tests/x", in messages too.
    for (const std::filesystem::path& found_path : found) {
      const std::filesystem::path pending = found_path.lexically_normal();
      const std::filesystem::path golden = without_suffix(pending);
      search.files.push_back({pending, golden, golden.native()});
    }
  }
  sort_by_name(search.files);
  return search;
}

PendingSearch find_pending_files_in_store(const std::filesystem::path& store, const std::filesystem::path& root) {
  PendingSearch search;
  std::vector<std::filesystem::path> found;
  if (!open_folder(store, search.error) || !walk(store, false, found, search.error)) return {{}, search.error};
  for (const std::filesystem::path& pending : found) {
    // Paths from walk begin with the store as given, so the relative part is what follows it: with
    // store "s" and root "p", "s/a/b.txt.pending" is shown as "a/b.txt" and its golden file is
    // "p/a/b.txt".
    const std::filesystem::path relative = without_suffix(pending).lexically_relative(store);
    search.files.push_back({pending, root / relative, relative.native()});
  }
  sort_by_name(search.files);
  return search;
}

}  // namespace runner::review
