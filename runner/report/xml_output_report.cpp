/*
 * Writes a file through C stdio and turns a failure to open, write or flush it into an IoError
 * with the system's error code.
 */
#include "runner/report/xml_output_report.hpp"

#include <cerrno>
#include <system_error>

#include "runner/support/os_error.hpp"

namespace runner {

FileTerminal::FileTerminal(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) throw IoError(std::error_code(errno, std::system_category()));
}

FileTerminal::~FileTerminal() { std::fclose(file_); }

void FileTerminal::write(std::string_view bytes) {
  // Cleared so that an old code is not reported; a failure that sets none becomes EIO.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
    throw IoError(std::error_code(errno != 0 ? errno : EIO, std::system_category()));
  }
}

}  // namespace runner
