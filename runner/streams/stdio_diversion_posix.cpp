#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

std::atomic<StdioDiversion> current_diversion{nullptr};
// The streams in place before the replacement; null until then.
std::atomic<std::FILE*> console_out{nullptr};
std::atomic<std::FILE*> console_err{nullptr};
// Where the runner's standard output has moved, or null.
std::atomic<std::FILE*> moved_out{nullptr};

// The write function of a replacement stream; its cookie is the stream it
// replaced. Returns the number of bytes consumed, 0 on failure (with errno).
extern "C" ssize_t write_diverted(void* cookie, const char* bytes, std::size_t size) {
  if (size == 0) return 0;
  if (StdioDiversion diversion = current_diversion.load(std::memory_order_acquire)) {
    switch (diversion(std::string_view(bytes, size))) {
      case Diverted::Taken: return static_cast<ssize_t>(size);
      case Diverted::Failed: errno = ENOMEM; return 0;
      case Diverted::Declined: break;
    }
  }
  auto* console = static_cast<std::FILE*>(cookie);
  if (std::fwrite(bytes, 1, size, console) != size || std::fflush(console) != 0) return 0;
  return static_cast<ssize_t>(size);
}

// An unbuffered stream that hands every write to write_diverted, or null.
std::FILE* open_diverting_stream(std::FILE* console) {
  cookie_io_functions_t functions{};
  functions.write = write_diverted;
  std::FILE* stream = ::fopencookie(console, "w", functions);
  if (stream == nullptr) return nullptr;
  // Without a buffer of its own, no thread's bytes can wait in the stream to
  // be written out later by another thread, into that thread's capture.
  if (std::setvbuf(stream, nullptr, _IONBF, 0) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

}  // namespace

void divert_standard_stdio(StdioDiversion diversion) {
  static std::once_flag replaced;
  std::call_once(replaced, [diversion] {
    current_diversion.store(diversion, std::memory_order_release);
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* original_out = stdout;
    std::FILE* original_err = stderr;
    console_out.store(original_out, std::memory_order_release);
    console_err.store(original_err, std::memory_order_release);
    // Never closed: writes may come until the process has ended.
    if (std::FILE* out = open_diverting_stream(original_out)) stdout = out;
    if (std::FILE* err = open_diverting_stream(original_err)) stderr = err;
  });
}

std::FILE* console_stdout() noexcept {
  if (std::FILE* moved = moved_out.load(std::memory_order_acquire)) return moved;
  std::FILE* saved = console_out.load(std::memory_order_acquire);
  return saved != nullptr ? saved : stdout;
}

void set_console_stdout(std::FILE* stream) noexcept { moved_out.store(stream, std::memory_order_release); }

std::FILE* console_stderr() noexcept {
  std::FILE* saved = console_err.load(std::memory_order_acquire);
  return saved != nullptr ? saved : stderr;
}

}  // namespace runner
