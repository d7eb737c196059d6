/*
 * Answers with POSIX calls whether standard output is a terminal and where the user's home
 * directory is.
 */
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "runner/report/terminal_platform.hpp"

namespace runner {

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> home_directory(const Environment& environment) {
  if (auto home = environment.get("HOME"); home && !home->empty()) return home;
  // sysconf gives -1 when it has no size to suggest.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  // pw_dir points into buffer, so the text is copied before buffer goes.
  return std::string(found->pw_dir);
}

}  // namespace runner
