#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace runner::golden {

// Adds `chunk` to the end of `into`; may throw std::bad_alloc when memory
// runs out. The reader takes one so that tests can make an allocation fail.
using AppendChunk = void (*)(std::string& into, std::string_view chunk);

// The appender of real runs: grows `into` by `chunk`.
void append_chunk(std::string& into, std::string_view chunk);

// One stream of a program as read so far: its bytes, and once a read or the
// memory for the bytes failed, the errno of that failure (ENOMEM when memory
// ran out) with no bytes kept; `ended` once the stream has reached its end.
struct StreamRead {
  std::string bytes = {};
  int error = 0;
  bool ended = false;
};

// Reads from `fd` into `stream` through `append` until the descriptor holds
// nothing more for now (a non-blocking one), `at_most` bytes have been read,
// or the stream ends; on a blocking descriptor that is its end. After a
// failure to keep the bytes the reader goes on reading and drops what it
// reads, so that the writer never blocks on a full pipe; a failed read ends
// the stream. Never throws.
void read_available(int fd, StreamRead& stream, AppendChunk append = append_chunk,
                    std::size_t at_most = std::numeric_limits<std::size_t>::max()) noexcept;

}  // namespace runner::golden
