#pragma once

#include <cstdio>
#include <string_view>

namespace runner {

// Where a terminal's bytes go: writes all bytes it is given and flushes on
// request. Both throw IoError on failure.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

// An OutputStream over a C stream (standard output unless told otherwise).
// Used from one thread at a time.
class StdioStream final : public OutputStream {
 public:
  explicit StdioStream(std::FILE* stream = stdout) : stream_(stream) {}
  void write(std::string_view bytes) override;
  void flush() override;

 private:
  std::FILE* stream_;
};

// The process's standard output as an OutputStream, past any capture of
// C stdio's stdout: console_stdout() as it is at each write.
OutputStream& standard_output();

}  // namespace runner
