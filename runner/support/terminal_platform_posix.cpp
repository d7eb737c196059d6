#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runner/support/terminal_platform.hpp"

namespace runner {

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> home_directory(const Environment& environment) {
  if (auto home = environment.get("HOME"); home && !home->empty()) return home;
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

bool path_exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

namespace {

// Closes the descriptor it holds when it goes out of scope.
// Holds a descriptor that is open (not negative) and owned by nobody else.
class OpenDescriptor {
 public:
  explicit OpenDescriptor(int descriptor) : descriptor_(descriptor) {}
  OpenDescriptor(const OpenDescriptor&) = delete;
  OpenDescriptor& operator=(const OpenDescriptor&) = delete;
  ~OpenDescriptor() { close(descriptor_); }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

std::optional<FileReadFailure> read_regular_file_prefix(const std::string& path, std::size_t limit,
                                                        std::string& bytes) {
  // Anything but a regular file is refused before it is opened, since opening
  // some devices has effects of its own; the check after the open covers a
  // file that was replaced in between.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return FileReadFailure::CannotOpen;
  if (!S_ISREG(status.st_mode)) return FileReadFailure::NotARegularFile;
  int descriptor = -1;
  do {
    descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return FileReadFailure::CannotOpen;
  OpenDescriptor file(descriptor);
  if (fstat(file.get(), &status) != 0) return FileReadFailure::CannotRead;
  if (!S_ISREG(status.st_mode)) return FileReadFailure::NotARegularFile;
  bytes.assign(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    const ssize_t got = read(file.get(), bytes.data() + filled, limit - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileReadFailure::CannotRead;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return std::nullopt;
}

}  // namespace runner
