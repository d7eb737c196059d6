/*
 * Implements the file operations on POSIX calls and hands each failure back as an errno value in a
 * Result, without throwing for it. Reads and writes loop until all bytes have moved, because one
 * call may move fewer than asked and a signal may interrupt it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_system.hpp"

namespace golden {

namespace {

// Follows links, so a link to a folder counts as a folder.
bool is_a_directory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// 0 or the errno that kept `path` from being made, its parents first.
int make_levels(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  // Only a missing parent is worth a recursion. With just /a present, /a/b/c fails first, then
  // /a/b is made, then /a/b/c is tried again. The path tests end the recursion at the root or at
  // an empty path.
  if (error == ENOENT && path.has_relative_path() && path.parent_path() != path) {
    if (const int parent_error = make_levels(path.parent_path())) return parent_error;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    error = errno;
  }
  // Another maker may have won the race, or the level was there already.
  return is_a_directory(path) ? 0 : error;
}

}  // namespace

runner::Result<std::string, OsError> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return runner::failed(OsError{errno});
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Saved before close, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      return runner::failed(OsError{error});
    }
  }
  ::close(fd);
  return bytes;
}

runner::Result<void, OsError> write_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return runner::failed(OsError{errno});
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    // A short write advances done, and the next round sends the rest.
    done += static_cast<std::size_t>(n);
  }
  // Closing can report a late write error, but an earlier error takes precedence. An interrupted
  // close is not counted as a failure.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) return runner::failed(OsError{error});
  return {};
}

runner::Result<void, OsError> make_directories(const std::filesystem::path& path) {
  if (const int error = make_levels(path)) return runner::failed(OsError{error});
  return {};
}

// A link whose target is gone counts as absent, because stat looks at the target.
bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace golden
