#pragma once

#include <filesystem>

namespace runner::golden {

// An exclusive advisory lock on a folder, held from construction to
// destruction, so that processes that change files in it one after another
// (read, change, replace) never lose each other's changes. It waits for the
// lock; when the folder cannot be opened or locked, it holds nothing and
// `error()` gives the errno.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace runner::golden
