#include <unistd.h>

#include <cerrno>

#include "runner/golden/stream_reader.hpp"

namespace runner::golden {

namespace {

// Reads what is left of `fd` into a buffer that is reused and thrown away.
void discard_rest(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

}  // namespace

void append_chunk(std::string& into, std::string_view chunk) { into.append(chunk); }

bool read_stream(int fd, std::string& into, AppendChunk append) noexcept {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      try {
        append(into, std::string_view(buffer, static_cast<std::size_t>(n)));
      } catch (...) {
        // Memory ran out (or the text would grow past its largest size):
        // give the memory back at once, other cases may need it.
        std::string().swap(into);
        discard_rest(fd, buffer, sizeof buffer);
        return false;
      }
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      std::string().swap(into);
      return false;
    }
  }
}

}  // namespace runner::golden
