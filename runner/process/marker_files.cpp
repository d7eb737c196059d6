/*
 * Reports file-system failures as returned error codes, so callers need not catch exceptions.
 */
#include "runner/process/marker_files.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace runner {

std::error_code touch_file(const std::string& path) {
  // Cleared so that no stale error is reported; EIO keeps a failure from looking like success.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return std::error_code(errno != 0 ? errno : EIO, std::system_category());
  if (std::fclose(file) != 0) return std::error_code(errno != 0 ? errno : EIO, std::system_category());
  std::error_code error;
  // Opening for append without writing leaves an existing file's time as it was, so it is set
  // here.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), error);
  return error;
}

std::error_code remove_file(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return error;
}

}  // namespace runner
