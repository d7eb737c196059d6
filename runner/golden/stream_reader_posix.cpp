#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runner/golden/stream_reader.hpp"

namespace runner::golden {

void append_chunk(std::string& into, std::string_view chunk) { into.append(chunk); }

void read_available(int fd, StreamRead& stream, AppendChunk append, std::size_t at_most) noexcept {
  char buffer[65536];
  while (!stream.ended && at_most > 0) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, at_most));
    if (n > 0) {
      at_most -= static_cast<std::size_t>(n);
      if (stream.error != 0) continue;
      try {
        append(stream.bytes, std::string_view(buffer, static_cast<std::size_t>(n)));
      } catch (...) {
        // Memory ran out (or the text would grow past its largest size):
        // give the memory back at once, other cases may need it.
        std::string().swap(stream.bytes);
        stream.error = ENOMEM;
      }
    } else if (n == 0) {
      stream.ended = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else if (errno != EINTR) {
      std::string().swap(stream.bytes);
      if (stream.error == 0) stream.error = errno;
      stream.ended = true;
    }
  }
}

}  // namespace runner::golden
