/*
 * Maps a golden file to the place of its pending value, and writes or deletes that value there.
 * Both operations take the location from path_of, so they agree on it; with a folder set,
 * project_relative supplies the part below that folder. A relative golden path depends on the
 * current folder at the time of the call.
 */
#include "runner/golden/pending_files.hpp"

#include <optional>
#include <system_error>

#include "runner/golden/command_text.hpp"
#include "runner/golden/file_system.hpp"
#include "runner/golden/replace_file.hpp"

namespace runner::golden {

std::filesystem::path project_relative(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::current_path(error).lexically_normal();
  if (error) return path.is_absolute() ? path.lexically_normal().relative_path() : path.lexically_normal();
  const std::filesystem::path absolute = (path.is_absolute() ? path : root / path).lexically_normal();
  const std::filesystem::path inside = absolute.lexically_relative(root);
  // A first part of ".." means outside the root; the root itself gives ".", which folder_of
  // normalises away.
  if (!inside.empty() && *inside.begin() != "..") return inside;
  // The leading "/" has to go, since joining an absolute path to a folder would discard the
  // folder.
  return absolute.relative_path();
}

std::filesystem::path PendingFiles::folder_of(const std::filesystem::path& golden_folder) const {
  if (folder_.empty()) return golden_folder;
  return (folder_ / project_relative(golden_folder)).lexically_normal();
}

std::filesystem::path PendingFiles::path_of(const std::filesystem::path& golden) const {
  std::filesystem::path name = golden.filename();
  name += ".pending";
  if (folder_.empty()) return golden.parent_path() / name;
  return folder_of(golden.parent_path()) / name;
}

int PendingFiles::write(const std::filesystem::path& golden, std::string_view bytes) const {
  const std::filesystem::path pending = path_of(golden);
  // A bare "x.stdout" with no folder set has no parent to make.
  if (pending.has_parent_path()) {
    if (int error = make_directories(pending.parent_path())) return error;
  }
  return replace_file(pending, bytes);
}

void PendingFiles::remove(const std::filesystem::path& golden) const {
  // Taking an error code keeps a missing file or a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove(path_of(golden), ignored);
}

std::string PendingFiles::review_command() const {
  if (folder_.empty()) return "golden-review";
  return "golden-review --from " + shell_quoted(folder_.native());
}

std::filesystem::path pending_folder(const Environment& environment) {
  for (const char* name : {"GOLDEN_PENDING_DIR", "TEST_UNDECLARED_OUTPUTS_DIR"}) {
    const std::optional<std::string> value = environment.get(name);
    // An empty value counts as unset, so the next name gets its turn.
    if (value && !value->empty()) return *value;
  }
  return {};
}

}  // namespace runner::golden
