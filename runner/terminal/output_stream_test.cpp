#include "runner/terminal/output_stream.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runner/support/os_error.hpp"

namespace runner {
namespace {

// What another reader of `file` sees: only bytes that were flushed.
std::string flushed_bytes(std::FILE* file) {
  std::string path = "/proc/self/fd/" + std::to_string(fileno(file));
  std::FILE* reader = std::fopen(path.c_str(), "rb");
  if (reader == nullptr) return "<cannot open>";
  std::string seen(64, '\0');
  seen.resize(std::fread(seen.data(), 1, seen.size(), reader));
  std::fclose(reader);
  return seen;
}

TEST(StdioStream, WritesEveryByteAndShowsThemOnFlush) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  StdioStream stream(file);
  const std::string bytes("running\0 \xFF tests\n", 17);
  stream.write(bytes);
  stream.write("");
  EXPECT_EQ(flushed_bytes(file), "");
  stream.flush();
  EXPECT_EQ(flushed_bytes(file), bytes);
  std::fclose(file);
}

TEST(StdioStream, FailedFlushIsAnIoErrorWithTheSystemCode) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  StdioStream stream(full);
  try {
    stream.write("running 9 tests\n");
    stream.flush();
    ADD_FAILURE() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code().value(), ENOSPC);
  }
  std::fclose(full);
}

}  // namespace
}  // namespace runner
