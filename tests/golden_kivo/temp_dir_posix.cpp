/*
 * Makes and removes temporary directories with POSIX calls. create_temp_dir draws random names
 * until mkdir accepts one, and hands back either the path or an error number. remove_tree works
 * depth first through directory descriptors and unlinks the symbolic links it finds instead of
 * following them. Removal is best effort: what cannot be deleted stays, and the caller is not
 * told.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/golden_kivo/temp_dir.hpp"

namespace golden {

namespace {

constexpr int kNameAttempts = 1 << 16;

// One generator per thread, so drawing needs no lock. A forked child inherits the state and can
// draw its parent's names; mkdir in create_temp_dir settles such clashes.
std::mt19937_64& name_generator() {
  thread_local std::mt19937_64 generator = [] {
    std::seed_seq seed{
        static_cast<std::uint64_t>(std::random_device{}()),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
        static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())),
        static_cast<std::uint64_t>(::getpid())};
    return std::mt19937_64(seed);
  }();
  return generator;
}

std::string random_name() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Both bounds are inclusive: the array has 62 characters and a terminating null, so 63 - 2 = 61
  // is the index of the last character, '9'.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(name_generator())];
  return name;
}

// Removes every entry of the open directory `dir_fd`, then closes it.
void remove_contents(int dir_fd) {
  // On success the stream owns the descriptor and closedir closes it; only the failure path closes
  // it by hand.
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return;
  }
  // Names are gathered before anything is deleted, since removing entries during a readdir loop
  // may change what it returns.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  const int fd = ::dirfd(dir);
  for (const std::string& name : names) {
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A directory its owner may not read is given owner permissions and tried once more.
      if (child < 0 && errno == EACCES && ::fchmodat(fd, name.c_str(), S_IRWXU, 0) == 0) {
        child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      // Emptied first, because only an empty directory can be removed. One that could not be
      // opened is still tried below.
      if (child >= 0) remove_contents(child);
      ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(fd, name.c_str(), 0);
    }
  }
  ::closedir(dir);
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
  // Made absolute so that the returned path stays valid if the working directory changes later.
  if (base.is_relative()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (error) {
      result.error = error.value();
      return result;
    }
    base = current / base;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path candidate = base / random_name();
    // Checks and creates in one step, so two callers cannot both get the same name; only EEXIST
    // leads to another draw.
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      result.path = std::move(candidate);
      return result;
    }
    if (errno != EEXIST) {
      result.error = errno;
      return result;
    }
  }
  result.error = EEXIST;
  return result;
}

void remove_tree(const std::filesystem::path& path) noexcept {
  struct stat info {};
  // lstat looks at the path itself, so a link to a directory is unlinked and its target is left
  // alone.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    // An exception leaving this noexcept function would end the process.
    try {
      remove_contents(fd);
    } catch (...) {
      // Out of memory while listing: leave the rest in place.
    }
  }
  ::rmdir(path.c_str());
}

}  // namespace golden
