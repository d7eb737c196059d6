/*
 * Checks the plain terminal on real streams: a temporary file shows which bytes arrive, a full
 * device shows which error comes back.
 */
#include "runner/report/plain_terminal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runner/os_error.hpp"

namespace runner {
namespace {

TEST(PlainTerminal, WritesEveryByteAndFlushesAtOnce) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  PlainTerminal terminal(file);
  // The explicit length of 17 keeps the embedded NUL, where a C-string constructor would stop.
  const std::string bytes("running\0 \xFF tests\n", 17);
  terminal.write(bytes);
  terminal.write("");
  EXPECT_FALSE(terminal.set_foreground(Colour::Red));
  EXPECT_FALSE(terminal.reset());

  // Read through a second descriptor: only flushed bytes are visible there.
  std::string path = "/proc/self/fd/" + std::to_string(fileno(file));
  // Opening the file anew starts at offset 0, so the writer's own position is left alone.
  std::FILE* reader = std::fopen(path.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  // With room for 64 bytes, surplus output would show up in the comparison.
  std::string seen(64, '\0');
  seen.resize(std::fread(seen.data(), 1, seen.size(), reader));
  std::fclose(reader);
  std::fclose(file);
  EXPECT_EQ(seen, bytes);
}

TEST(PlainTerminal, FailedWriteIsAnIoErrorWithTheSystemCode) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  PlainTerminal terminal(full);
  try {
    terminal.write("running 9 tests\n");
    ADD_FAILURE() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code().value(), ENOSPC);
  }
  std::fclose(full);
}

}  // namespace
}  // namespace runner
