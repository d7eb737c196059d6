#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "runner/golden/replace_file.hpp"

namespace runner::golden {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMostLinks = 40;
constexpr int kTemporaryNameAttempts = 100;

// The file that `path` names once every symbolic link at its end is
// followed; sets `error` (ELOOP, or the errno of a failed step) on failure.
std::filesystem::path final_target(std::filesystem::path path, int& error) {
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      // A link that leads nowhere yet: its target is created.
      if (errno != ENOENT) error = errno;
      return path;
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
      error = errno;
      return path;
    }
    target.resize(static_cast<std::size_t>(n));
    path = path.parent_path() / target;
  }
  error = ELOOP;
  return path;
}

std::string temporary_name(const std::filesystem::path& target) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string name = "." + target.filename().native() + ".";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(generator)];
  return name;
}

int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  // On a full disk some file systems tell only when the data reaches it.
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

int replace_file(const std::filesystem::path& path, std::string_view bytes, unsigned new_file_mode) {
  int error = 0;
  const std::filesystem::path target = final_target(path, error);
  if (error != 0) return error;
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) return errno;
  if (replacing && S_ISDIR(old.st_mode)) return EISDIR;

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = target.parent_path() / temporary_name(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(new_file_mode & 07777));
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = write_all(fd, bytes);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace runner::golden
