/*
 * Takes an exclusive flock on a descriptor of the folder itself, so the lock lasts as long as the
 * descriptor stays open.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "runner/golden/folder_lock.hpp"

namespace runner::golden {

FolderLock::FolderLock(const std::filesystem::path& folder) {
  // open refuses an empty path, so the current folder is named instead.
  const std::filesystem::path opened = folder.empty() ? std::filesystem::path(".") : folder;
  fd_ = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved before close, which may change errno.
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FolderLock::~FolderLock() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace runner::golden
