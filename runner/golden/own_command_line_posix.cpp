#include "runner/golden/command_text.hpp"
#include "runner/golden/file_system.hpp"

namespace runner::golden {

std::vector<std::string> own_command_line() {
  // The arguments as the process received them, each ended by a NUL byte.
  const Result<std::string, OsError> read = read_file("/proc/self/cmdline");
  std::vector<std::string> words;
  if (!read) return words;
  const std::string& bytes = *read;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    words.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return words;
}

}  // namespace runner::golden
