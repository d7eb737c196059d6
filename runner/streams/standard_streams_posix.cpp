#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

#include "runner/streams/standard_streams.hpp"

namespace runner {

namespace {

// Read by a fault handler: lock-free, so that reading it is async-signal-safe.
std::atomic<int> standard_output_descriptor{STDOUT_FILENO};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// Only write(2) and errno, which are async-signal-safe; errno is left as
// the caller had it, as a signal handler must.
void write_all(int descriptor, std::string_view bytes) noexcept {
  const int saved_errno = errno;
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  errno = saved_errno;
}

}  // namespace

void occupy_standard_descriptors() noexcept {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, as the lower ones are open.
    int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void write_standard_error(std::string_view bytes) noexcept { write_all(STDERR_FILENO, bytes); }

void write_standard_output(std::string_view bytes) noexcept { write_all(standard_output_descriptor.load(), bytes); }

void set_standard_output_descriptor(int descriptor) noexcept { standard_output_descriptor.store(descriptor); }

}  // namespace runner
