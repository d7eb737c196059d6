/*
 * Collects the golden files a run read, grouped by parent folder, and afterwards lists those
 * folders to find files that nothing read. Both public methods take the same mutex, so the map
 * stays still while it is scanned. Only folders with at least one read are looked through, so
 * unreferenced() is meaningful once the checks are done.
 */
#include "runner/golden/references.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "runner/support/os_error.hpp"
#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

constexpr std::string_view kPendingSuffix = ".pending";

// The size test comes first so that the subtraction cannot wrap around for names shorter than the
// suffix.
bool is_pending_name(const std::string& name) {
  return name.size() > kPendingSuffix.size() &&
         std::string_view(name).substr(name.size() - kPendingSuffix.size()) == kPendingSuffix;
}

// The regular files of `folder` whose names do not start with a dot; sets
// `error` when the folder cannot be listed. A missing folder holds nothing.
std::vector<std::filesystem::path> plain_files(const std::filesystem::path& folder, std::error_code& error) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder, error)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().native();
    // Kept apart from `error`, so one entry whose type cannot be read is skipped without marking
    // the whole folder as failed.
    std::error_code kind_error;
    if (name.empty() || name[0] == '.' || !entry.is_regular_file(kind_error)) continue;
    files.push_back(entry.path());
  }
  return files;
}

}  // namespace

void References::read(const std::filesystem::path& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  read_[path.parent_path()].insert(path.filename().native());
}

Unreferenced References::unreferenced(const PendingFiles& pending) const {
  Unreferenced found;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [folder, names] : read_) {
    const std::filesystem::path pending_folder = pending.folder_of(folder);
    std::vector<std::filesystem::path> looked_in{folder};
    if (pending_folder != folder) looked_in.push_back(pending_folder);
    for (const std::filesystem::path& looked : looked_in) {
      std::error_code error;
      for (const std::filesystem::path& file : plain_files(looked, error)) {
        const std::string name = file.filename().native();
        if (is_pending_name(name)) {
          // Cutting the suffix gives the golden name to look up: "a.stdout.pending" is kept out of
          // the list when "a.stdout" was read from `folder`, even if the pending file lies
          // elsewhere.
          if (names.count(name.substr(0, name.size() - kPendingSuffix.size())) == 0) found.pending.push_back(file);
        } else if (looked == folder && names.count(name) == 0) {
          found.golden.push_back(file);
        }
      }
      if (error) found.errors.push_back(decode_utf8_lossy(looked.native()) + ": " + describe_os_error(error));
    }
  }
  std::sort(found.golden.begin(), found.golden.end());
  std::sort(found.pending.begin(), found.pending.end());
  // A folder can be looked through twice, for instance as the pending folder of two golden
  // folders; unique() needs the sort above.
  found.pending.erase(std::unique(found.pending.begin(), found.pending.end()), found.pending.end());
  return found;
}

}  // namespace runner::golden
