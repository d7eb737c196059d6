/*
 * Stores each perch as a directory and its messages as lines of a file. Kivory::open obtains one
 * directory descriptor, and the other methods resolve names relative to it without following
 * links. Ids must have passed id_problem first, since a name containing '/' or ".." could lead out
 * of the directory. With no directory open, the reading methods and remove_entry see an empty
 * state, while create_perch and append_message need an open one.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kivory.hpp"
#include "perch_id.hpp"

namespace kivo {

namespace {

// O_NOFOLLOW concerns only the last path component, so perches are opened by single names relative
// to an open directory.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  // Takes the result of an open call directly, including -1; ok() tells whether it succeeded.
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Any existing entry counts as success here, even a file; the later open with kDirectoryFlags
// refuses what is not a directory.
int make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  return errno;
}

// Names in the open directory `fd` other than "." and "..".
std::vector<std::string> entry_names(int fd) {
  std::vector<std::string> names;
  // closedir also closes its descriptor, so it gets a duplicate and the caller keeps fd. The
  // duplicate shares the read position with fd, hence the rewind.
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(dir);
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

// Removes everything inside the open directory `fd`, links as links.
int remove_contents(int fd) {
  int first_error = 0;
  // The names are collected beforehand, so deleting during the loop is harmless. The loop goes on
  // after a failure and returns the first error.
  for (const std::string& name : entry_names(fd)) {
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    int error = 0;
    if (S_ISDIR(info.st_mode)) {
      Descriptor child(::openat(fd, name.c_str(), kDirectoryFlags));
      if (child.ok()) error = remove_contents(child.get());
      // Tried even if the child could not be opened, since an empty directory can still be
      // removed. An error from inside is kept, as it tells more than "not empty".
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && error == 0) error = errno;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
      error = errno;
    }
    if (first_error == 0) first_error = error;
  }
  return first_error;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes; the loop continues with the rest and repeats a call
    // interrupted by a signal.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

Kivory::~Kivory() {
  if (fd_ >= 0) ::close(fd_);
}

int Kivory::open(const std::string& home, bool create) {
  std::string claude = home;
  if (claude.empty() || claude.back() != '/') claude += '/';
  claude += ".claude";
  // Set before anything can fail, so the caller can name the path in its error. A home of
  // "/home/u" or "/home/u/" gives "/home/u/.claude/kivory".
  path_ = claude + "/kivory";
  if (create) {
    if (int error = make_directory(claude)) return error;
    if (int error = make_directory(path_)) return error;
  }
  fd_ = ::open(path_.c_str(), kDirectoryFlags);
  if (fd_ >= 0) return 0;
  // fd_ stays -1, which the other methods read as an empty state.
  if (errno == ENOENT && !create) return 0;
  return errno;
}

std::vector<std::string> Kivory::perches() const {
  std::vector<std::string> ids;
  if (fd_ < 0) return ids;
  for (std::string& name : entry_names(fd_)) {
    if (!id_problem(name) && has_perch(name)) ids.push_back(std::move(name));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool Kivory::has_perch(std::string_view id) const {
  if (fd_ < 0) return false;
  struct stat info {};
  // The copy supplies the terminating null that a string_view need not have. A link is judged as a
  // link, so it is not a perch.
  return ::fstatat(fd_, std::string(id).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool Kivory::is_ready(std::string_view id) const {
  if (fd_ < 0) return false;
  Descriptor perch(::openat(fd_, std::string(id).c_str(), kDirectoryFlags));
  struct stat info {};
  return perch.ok() && ::fstatat(perch.get(), "ready", &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

int Kivory::create_perch(std::string_view id) {
  const std::string name(id);
  if (::mkdirat(fd_, name.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  Descriptor perch(::openat(fd_, name.c_str(), kDirectoryFlags));
  if (!perch.ok()) return errno;
  // Made last, so its presence marks a completed setup.
  Descriptor ready(::openat(perch.get(), "ready", O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  return ready.ok() ? 0 : errno;
}

int Kivory::append_message(std::string_view id, std::string_view from, std::string_view text) {
  Descriptor perch(::openat(fd_, std::string(id).c_str(), kDirectoryFlags));
  if (!perch.ok()) return errno;
  // O_APPEND puts each write at the end, after earlier messages.
  Descriptor inbox(::openat(perch.get(), "inbox", O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!inbox.ok()) return errno;
  std::string line(from);
  line += '\t';
  line += text;
  line += '\n';
  return write_all(inbox.get(), line);
}

std::vector<Message> Kivory::inbox(std::string_view id) const {
  std::vector<Message> messages;
  if (fd_ < 0) return messages;
  Descriptor perch(::openat(fd_, std::string(id).c_str(), kDirectoryFlags));
  if (!perch.ok()) return messages;
  Descriptor file(::openat(perch.get(), "inbox", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.ok()) return messages;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n > 0) {
      // A read error ends the loop but keeps the bytes read so far.
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  std::size_t start = 0;
  // For "beta\thi\n", end is 7 and tab is 4, giving "beta" and "hi"; start becomes 8, the size,
  // and the loop ends. Lines without a tab are skipped, and later tabs belong to the text.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos) {
      messages.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    start = end + 1;
  }
  return messages;
}

int Kivory::remove_entry(std::string_view id) {
  if (fd_ < 0) return 0;
  const std::string name(id);
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
  int error = 0;
  {
    Descriptor perch(::openat(fd_, name.c_str(), kDirectoryFlags));
    if (perch.ok()) error = remove_contents(perch.get());
  }
  // Success depends on the directory being gone; otherwise an error from its contents takes
  // precedence over this one.
  if (::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) != 0) return error != 0 ? error : errno;
  return 0;
}

}  // namespace kivo
