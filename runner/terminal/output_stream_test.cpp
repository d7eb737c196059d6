/*
 * Runs StdioStream against real C streams: a temporary file that is read back through a second
 * handle to tell buffered bytes from flushed ones, and a device whose writes fail for lack of
 * space.
 */
#include "runner/terminal/output_stream.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/skip.hpp"
#include "runner/support/os_error.hpp"

namespace runner {
namespace {

// What another reader of `file` sees: only bytes that were flushed.
std::string flushed_bytes(std::FILE* file) {
  // Opening the descriptor's /proc path gives a separate open file with its own position, so
  // reading does not move the writer's.
  std::string path = "/proc/self/fd/" + std::to_string(fileno(file));
  std::FILE* reader = std::fopen(path.c_str(), "rb");
  if (reader == nullptr) return "<cannot open>";
  std::string seen(64, '\0');
  seen.resize(std::fread(seen.data(), 1, seen.size(), reader));
  std::fclose(reader);
  return seen;
}

RUNNER_CASE(output_stream_stdio_stream_writes_every_byte_and_shows_them_on_flush) {
  std::FILE* file = std::tmpfile();
  RUNNER_CHECK_NE(file, nullptr);
  StdioStream stream(file);
  // The explicit length keeps the embedded NUL, where a plain literal would stop after "running".
  const std::string bytes("running\0 \xFF tests\n", 17);
  stream.write(bytes);
  stream.write("");
  RUNNER_EXPECT_EQ(flushed_bytes(file), "");
  stream.flush();
  RUNNER_EXPECT_EQ(flushed_bytes(file), bytes);
  std::fclose(file);
}

RUNNER_CASE(output_stream_stdio_stream_failed_flush_is_an_io_error_with_the_system_code) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) runner::skip("/dev/full is not available");
  StdioStream stream(full);
  // The short text may sit in the buffer until the flush, so both calls are inside the try.
  try {
    stream.write("running 9 tests\n");
    stream.flush();
    runner::expect(false, "no error");
  } catch (const IoError& error) {
    RUNNER_EXPECT_EQ(error.code().value(), ENOSPC);
  }
  std::fclose(full);
}

}  // namespace
}  // namespace runner
