/*
 * Writes bytes to a C stream and flushes before returning, turning a short write or failed flush
 * into an IoError with errno's code, or EIO if none was set.
 */
#include "runner/report/plain_terminal.hpp"

#include <cerrno>
#include <system_error>

#include "runner/os_error.hpp"

namespace runner {

namespace {

[[noreturn]] void throw_write_error() {
  int code = errno != 0 ? errno : EIO;
  throw IoError(std::error_code(code, std::system_category()));
}

}  // namespace

void PlainTerminal::write(std::string_view bytes) {
  errno = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) throw_write_error();
  if (std::fflush(stream_) != 0) throw_write_error();
}

}  // namespace runner
