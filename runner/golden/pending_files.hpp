#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/support/environment.hpp"

namespace runner::golden {

// Where the pending values of golden files go, and how they are written and
// removed: a pending file holds the value a check would record into its
// golden file, named after it with ".pending" added, beside it or, when a
// folder for pending files is set, under that folder at the golden file's
// path relative to the project root. Immutable; usable from many threads.
class PendingFiles {
 public:
  // `folder` empty: each pending file lies beside its golden file.
  explicit PendingFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }
  // The pending file of the golden file `golden`.
  std::filesystem::path path_of(const std::filesystem::path& golden) const;
  // The folder that holds the pending files of the golden files in `golden_folder`.
  std::filesystem::path folder_of(const std::filesystem::path& golden_folder) const;
  // Makes the pending file of `golden` hold `bytes` (its folders made, the
  // file replaced in one step). Returns 0 or the errno of the failed step.
  int write(const std::filesystem::path& golden, std::string_view bytes) const;
  // Removes the pending file of `golden`, if there is one.
  void remove(const std::filesystem::path& golden) const;
  // The command line that reviews the pending files written here.
  std::string review_command() const;

 private:
  std::filesystem::path folder_;
};

// `path` relative to the project root, the current working folder, when it
// lies under it; else its absolute path without the leading "/".
std::filesystem::path project_relative(const std::filesystem::path& path);

// The folder for pending files the environment asks for: GOLDEN_PENDING_DIR
// when set and not empty, else TEST_UNDECLARED_OUTPUTS_DIR (Bazel's folder
// of a test's outputs) when set and not empty, else none (empty).
std::filesystem::path pending_folder(const Environment& environment);

}  // namespace runner::golden
