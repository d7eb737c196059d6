#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runner/golden/temp_dir.hpp"
#include "runner/process/owned_folders.hpp"

namespace runner::golden {

namespace {

constexpr int kNameAttempts = 1 << 16;

std::mt19937_64& name_generator() {
  thread_local std::mt19937_64 generator = [] {
    std::seed_seq seed{static_cast<std::uint64_t>(std::random_device{}()),
                       static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
                       static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())),
                       static_cast<std::uint64_t>(::getpid())};
    return std::mt19937_64(seed);
  }();
  return generator;
}

std::string random_name() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(name_generator())];
  return name;
}

// How many directory descriptors a removal keeps open at most; one more is
// open for a moment while a directory is listed. Deeper trees close the
// upper levels and reopen them through ".." on the way back up. When the
// process runs short of descriptors, every level but the current one is
// closed, so that a removal goes on with two.
constexpr std::size_t kOpenLevels = 4;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One directory on the way from the removed path down to the current one.
struct Level {
  std::string name;  // its name in the level above; empty for the top
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;                       // -1 while closed to spare descriptors
  std::vector<std::string> pending;  // entries not yet removed
};

// The levels of one removal; whatever is still open is closed at the end.
struct Levels {
  std::vector<Level> stack;
  Levels() = default;
  Levels(const Levels&) = delete;
  Levels& operator=(const Levels&) = delete;
  ~Levels() {
    for (Level& level : stack) {
      if (level.fd >= 0) ::close(level.fd);
    }
  }
};

// Opens the directory `name` of `parent` without following a link; one the
// tool left without permissions is opened up first.
int open_directory_at(int parent, const char* name) {
  int fd = ::openat(parent, name, kDirectoryFlags);
  if (fd < 0 && errno == EACCES && ::fchmodat(parent, name, S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
    fd = ::openat(parent, name, kDirectoryFlags);
  }
  return fd;
}

// Reads the names in the directory open as `fd` (but "." and "..") into
// `names`; 0 or the errno of the failure.
int list_entries(int fd, std::vector<std::string>& names) {
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return errno;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(own), ::closedir);
  if (!dir) {
    const int error = errno;
    ::close(own);
    return error;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return errno;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

// Removes the entry `name` of the directory open as `fd`; when the
// directory refuses (the tool took its write permission), opens it up and
// tries once more. 0 or the errno of the failure.
int unlink_entry(int fd, const char* name, int flags) {
  if (::unlinkat(fd, name, flags) == 0 || errno == ENOENT) return 0;
  int error = errno;
  if ((error == EACCES || error == EPERM) && ::fchmod(fd, S_IRWXU) == 0) {
    if (::unlinkat(fd, name, flags) == 0) return 0;
    error = errno;
  }
  return error;
}

bool out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// Empties the directory at `path` (itself opened without following a link)
// level by level, holding the way down in `levels` rather than on the stack.
// Returns 0 or the errno of the first failure.
int remove_below(const std::filesystem::path& path) {
  Levels levels;
  levels.stack.emplace_back();
  Level& top = levels.stack.back();
  top.fd = open_directory_at(AT_FDCWD, path.c_str());
  if (top.fd < 0) return errno;
  struct stat info {};
  if (::fstat(top.fd, &info) != 0) return errno;
  top.device = info.st_dev;
  top.inode = info.st_ino;
  const dev_t device = info.st_dev;

  // The levels from `first_open` down are open; those above are closed.
  std::size_t first_open = 0;
  // Closes every level but the current one, to free descriptors.
  auto shed = [&] {
    for (; first_open + 1 < levels.stack.size(); ++first_open) {
      Level& level = levels.stack[first_open];
      if (level.fd >= 0) ::close(level.fd);
      level.fd = -1;
    }
  };
  // Lists the current level, once more with fewer descriptors if need be.
  auto list_current = [&] {
    Level& level = levels.stack.back();
    int error = list_entries(level.fd, level.pending);
    if (out_of_descriptors(error)) {
      shed();
      level.pending.clear();
      error = list_entries(level.fd, level.pending);
    }
    return error;
  };
  if (const int error = list_current()) return error;

  int failure = 0;
  auto note = [&failure](int error) {
    if (failure == 0) failure = error;
  };
  for (;;) {
    Level& level = levels.stack.back();
    if (!level.pending.empty()) {
      const std::string name = std::move(level.pending.back());
      level.pending.pop_back();
      if (::fstatat(level.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) note(errno);
        continue;
      }
      // Anything but a directory, a link to one included, goes at once; so
      // does a directory on another file system (a mount), which fails.
      if (!S_ISDIR(info.st_mode) || info.st_dev != device) {
        note(unlink_entry(level.fd, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0));
        continue;
      }
      int child = open_directory_at(level.fd, name.c_str());
      if (child < 0 && out_of_descriptors(errno)) {
        shed();
        child = open_directory_at(level.fd, name.c_str());
      }
      if (child < 0) {
        if (errno != ENOENT) note(errno);
        continue;
      }
      const int checked = ::fstat(child, &info) != 0 ? errno : info.st_dev != device ? EXDEV : 0;
      if (checked != 0) {
        note(checked);
        ::close(child);
        continue;
      }
      Level next;
      next.name = name;
      next.device = info.st_dev;
      next.inode = info.st_ino;
      next.fd = child;
      levels.stack.push_back(std::move(next));
      // An unreadable directory stays; its removal below then fails too.
      note(list_current());
      if (levels.stack.size() - first_open > kOpenLevels) {
        ::close(levels.stack[first_open].fd);
        levels.stack[first_open].fd = -1;
        ++first_open;
      }
      continue;
    }

    // This level is as empty as it gets; the top is the caller's to remove.
    if (levels.stack.size() == 1) return failure;
    Level& parent = levels.stack[levels.stack.size() - 2];
    if (parent.fd < 0) {
      parent.fd = ::openat(level.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (parent.fd < 0) return failure != 0 ? failure : errno;
      // The way up must lead to the directory that was left on the way
      // down; if it moved, stop rather than remove anything outside.
      if (::fstat(parent.fd, &info) != 0 || info.st_dev != parent.device || info.st_ino != parent.inode) {
        return failure != 0 ? failure : ESTALE;
      }
      first_open = levels.stack.size() - 2;
    }
    ::close(level.fd);
    level.fd = -1;
    note(unlink_entry(parent.fd, level.name.c_str(), AT_REMOVEDIR));
    levels.stack.pop_back();
  }
}

// What a runner writes into the lock file beside a folder it made, so that
// only such files are taken for a runner's.
constexpr std::string_view kOwnerLockText = "folder of a test runner; locked while its owner runs\n";

std::string owner_lock_of(const std::filesystem::path& folder) { return folder.native() + runner::kOwnerLockSuffix; }

// Makes and locks the lock file beside `folder`, and writes its text, so
// that the lock is held before the text says whose it is. The descriptor,
// or -1 with errno set (EEXIST when the name is taken).
int take_owner_lock(const std::filesystem::path& folder) {
  const std::string path = owner_lock_of(folder);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // A new file: only a removal that found it before its text was written
  // can hold the lock, for a moment.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  errno = 0;
  if (::write(fd, kOwnerLockText.data(), kOwnerLockText.size()) != static_cast<ssize_t>(kOwnerLockText.size())) {
    const int error = errno;
    ::unlink(path.c_str());
    ::close(fd);
    errno = error != 0 ? error : ENOSPC;
    return -1;
  }
  return fd;
}

void release_owner_lock(const std::filesystem::path& folder, int fd) {
  ::unlink(owner_lock_of(folder).c_str());
  ::close(fd);
}

// Whether `name` is a folder's lock file as create_temp_dir names it.
bool is_owner_lock_name(std::string_view name) {
  const std::string_view suffix = runner::kOwnerLockSuffix;
  if (name.size() != 4 + 6 + suffix.size() || !name.starts_with(".tmp") || !name.ends_with(suffix)) return false;
  for (char c : name.substr(4, 6)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Removes, in `parent`, the folders that a runner made and whose owner is
// gone: a lock file of this user beside them, with a runner's text, that
// nobody holds. The folder goes first; its lock file only once it has gone.
void remove_abandoned_folders(const std::filesystem::path& parent) {
  const int directory = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  std::vector<std::string> names;
  if (list_entries(directory, names) != 0) names.clear();
  for (const std::string& name : names) {
    if (!is_owner_lock_name(name)) continue;
    const int fd = ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    char text[kOwnerLockText.size() + 1];
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) == kOwnerLockText.size() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::pread(fd, text, sizeof text, 0) == static_cast<ssize_t>(kOwnerLockText.size()) &&
        std::string_view(text, kOwnerLockText.size()) == kOwnerLockText) {
      const std::string folder = name.substr(0, name.size() - std::string_view(runner::kOwnerLockSuffix).size());
      if (remove_tree(parent / folder) == 0) ::unlinkat(directory, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::close(directory);
}

// remove_abandoned_folders, once per parent for the process's life.
void remove_abandoned_folders_once(const std::filesystem::path& parent) {
  static std::mutex mutex;
  static std::vector<std::string> swept;
  std::lock_guard lock(mutex);
  for (const std::string& done : swept) {
    if (done == parent.native()) return;
  }
  swept.push_back(parent.native());
  remove_abandoned_folders(parent);
}

}  // namespace

std::filesystem::path system_temp_dir(const runner::Environment& environment) {
  std::optional<std::string> value = environment.get("TMPDIR");
  if (value && !value->empty()) return std::filesystem::path(*value);
  return std::filesystem::path("/tmp");
}

TempDir create_temp_dir(const std::filesystem::path& parent) {
  TempDir result;
  std::filesystem::path base = parent;
  if (base.is_relative()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (error) {
      result.error = error.value();
      return result;
    }
    base = current / base;
  }
  remove_abandoned_folders_once(base);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path candidate = base / random_name();
    // The owner lock first, so that no run takes the folder for an
    // abandoned one. A lock that cannot be had (no descriptor free, no room)
    // leaves the folder unguarded, as it was before there were locks.
    const int lock = take_owner_lock(candidate);
    if (lock < 0 && errno == EEXIST) continue;
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      // A folder that cannot be noted goes unguarded: no lock, no file.
      if (lock >= 0 && !runner::note_owned_folder(candidate.c_str(), lock)) release_owner_lock(candidate, lock);
      result.path = std::move(candidate);
      return result;
    }
    const int error = errno;
    if (lock >= 0) release_owner_lock(candidate, lock);
    if (error != EEXIST) {
      result.error = error;
      return result;
    }
  }
  result.error = EEXIST;
  return result;
}

int remove_tree(const std::filesystem::path& path) noexcept {
  try {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(info.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    const int failure = remove_below(path);
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return failure != 0 ? failure : errno;
    if (failure == 0) runner::forget_owned_folder(path.c_str());
    return failure;
  } catch (...) {
    // Memory ran out while listing: what is left stays.
    return ENOMEM;
  }
}

}  // namespace runner::golden
