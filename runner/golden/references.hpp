#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runner/golden/pending_files.hpp"

namespace runner::golden {

// What the folders of the golden files a run read hold besides: golden files
// no check read, and pending files whose golden file no check read (beside
// it, or in the folder for pending files); each list sorted. `errors` names
// the folders that could not be looked through, with the reason.
struct Unreferenced {
  std::vector<std::filesystem::path> golden;
  std::vector<std::filesystem::path> pending;
  std::vector<std::string> errors;
};

// The golden files read in a run, by folder, and after the run the files
// those folders hold that no check read. Usable from many case threads at once.
class References {
 public:
  References() = default;
  References(const References&) = delete;
  References& operator=(const References&) = delete;

  // Notes that the golden file `path` was read.
  void read(const std::filesystem::path& path) const;
  // The files of the folders read that no check read. Names that start with a
  // dot are neither golden nor pending files; only regular files count.
  Unreferenced unreferenced(const PendingFiles& pending) const;

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::filesystem::path, std::set<std::string>> read_;
};

}  // namespace runner::golden
