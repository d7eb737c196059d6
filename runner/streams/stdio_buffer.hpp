#pragma once

#include <cstdio>
#include <string_view>

namespace runner {

// Holds a C stream's own lock (the one each stdio call on it takes) for its
// lifetime, so that its buffer cannot change between a look and a call.
class StdioStreamLock {
 public:
  explicit StdioStreamLock(std::FILE* stream) noexcept;
  ~StdioStreamLock();
  StdioStreamLock(const StdioStreamLock&) = delete;
  StdioStreamLock& operator=(const StdioStreamLock&) = delete;

 private:
  std::FILE* stream_;
};

// Whether writing `bytes` to `stream` now only copies them into its buffer,
// with no call to the system that could wait for a reader: a fully buffered
// byte stream in writing mode whose buffer has room to spare. False whenever
// that is not sure (a line-buffered or unbuffered stream, the first write to
// a stream). The caller holds the stream's lock, so that no other thread
// fills the buffer between this answer and the write.
bool stdio_write_stays_buffered(std::FILE* stream, std::string_view bytes) noexcept;

// Whether flushing `stream` now has nothing to write: nothing waits in its
// buffer. The caller holds the stream's lock.
bool stdio_flush_writes_nothing(std::FILE* stream) noexcept;

}  // namespace runner
