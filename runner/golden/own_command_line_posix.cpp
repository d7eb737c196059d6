#include "runner/golden/command_text.hpp"
#include "runner/golden/file_system.hpp"

namespace runner::golden {

std::vector<std::string> own_command_line() {
  // The arguments as the process received them, each ended by a NUL byte.
  const FileRead read = read_file("/proc/self/cmdline");
  std::vector<std::string> words;
  if (read.error != 0) return words;
  std::size_t start = 0;
  while (start < read.bytes.size()) {
    std::size_t end = read.bytes.find('\0', start);
    if (end == std::string::npos) end = read.bytes.size();
    words.emplace_back(read.bytes, start, end - start);
    start = end + 1;
  }
  return words;
}

}  // namespace runner::golden
