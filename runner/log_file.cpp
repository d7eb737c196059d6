/*
 * Writes lines through a stdio stream held from constructor to destructor, turning failures to
 * open or write into IoError.
 */
#include "runner/log_file.hpp"

#include <cerrno>
#include <system_error>

#include "runner/os_error.hpp"

namespace runner {

LogFile::LogFile(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) throw IoError(std::error_code(errno, std::system_category()));
}

LogFile::~LogFile() { std::fclose(file_); }

void LogFile::write_line(std::string_view line) {
  // Clears any stale error; if a failing call sets none, EIO is reported.
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF ||
      std::fflush(file_) != 0) {
    throw IoError(std::error_code(errno != 0 ? errno : EIO, std::system_category()));
  }
}

}  // namespace runner
