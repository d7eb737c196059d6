#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace runner {

// The optional log file of a run or listing: created (or emptied) when
// opened, one line appended per call, flushed at once. Failures throw IoError.
class LogFile {
 public:
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  void write_line(std::string_view line);

 private:
  std::FILE* file_;
};

}  // namespace runner
