#include <stdio.h>
#include <stdio_ext.h>

#include <cstring>

#include "runner/streams/stdio_buffer.hpp"

namespace runner {

StdioStreamLock::StdioStreamLock(std::FILE* stream) noexcept : stream_(stream) { ::flockfile(stream_); }

StdioStreamLock::~StdioStreamLock() { ::funlockfile(stream_); }

bool stdio_write_stays_buffered(std::FILE* stream, std::string_view bytes) noexcept {
  // A line-buffered stream writes out at a line break, and decides that on
  // state of the C library's own; it is not worth the guess. A wide stream
  // buffers elsewhere.
  if (::__flbf(stream) != 0 || ::fwide(stream, 0) > 0) return false;
#if defined(__GLIBC__)
  // The room the library's write copies into without a call to the system
  // (the members of the library's FILE): none before the stream's first
  // write and on an unbuffered stream. Strictly more room than bytes: a
  // write that fills the buffer to its end is left to the library.
  const char* const room_end = stream->_IO_write_end;
  const char* const next = stream->_IO_write_ptr;
  return next != nullptr && room_end > next && bytes.size() < static_cast<std::size_t>(room_end - next);
#else
  // Another C library keeps its buffer otherwise: every write is taken as
  // one that may reach the system.
  static_cast<void>(bytes);
  return false;
#endif
}

bool stdio_flush_writes_nothing(std::FILE* stream) noexcept {
  return ::__fwriting(stream) != 0 && ::__fpending(stream) == 0;
}

}  // namespace runner
