#include "runner/streams/stdio_buffer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner {
namespace {

// A C stream over a pipe whose reader never waits: what the library handed
// to the system is what arrived in the pipe.
class PipeStream {
 public:
  // `mode` as setvbuf takes it, over a buffer of 64 bytes; -1 leaves the
  // library's default.
  explicit PipeStream(int mode) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    read_end_ = fds[0];
    stream_ = ::fdopen(fds[1], "w");
    if (stream_ != nullptr && mode >= 0) std::setvbuf(stream_, buffer_, mode, sizeof buffer_);
  }
  ~PipeStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (read_end_ >= 0) ::close(read_end_);
  }
  PipeStream(const PipeStream&) = delete;
  PipeStream& operator=(const PipeStream&) = delete;

  std::FILE* stream() const { return stream_; }
  std::string arrived() const {
    std::string bytes(4096, '\0');
    const ssize_t count = ::read(read_end_, bytes.data(), bytes.size());
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return bytes;
  }

 private:
  char buffer_[64] = {};
  std::FILE* stream_ = nullptr;
  int read_end_ = -1;
};

// One write, and whether it is to be said to stay in the buffer (a write
// that fits, and holds no line break when the stream is line buffered).
struct WriteStep {
  std::string bytes;
  bool stays;
};

// A stream's buffering mode (as setvbuf takes it, or -1) and the writes made
// to it in turn.
struct BufferCase {
  const char* name;
  int mode;
  std::vector<WriteStep> steps;
};

// A write said to stay in the buffer must reach no system call: nothing
// arrives in the pipe. The answers are checked too, so that a predicate that
// never says yes (and spares nothing) fails.
RUNNER_CASE(stdio_buffer_a_write_said_to_stay_buffered_reaches_no_system_call) {
  const std::vector<BufferCase> cases = {
      // The first write reaches the system in the C library: nothing is
      // set up for writing into the buffer yet.
      {"full",
       _IOFBF,
       {{"test a ... ", false},
        {std::string(40, 'x'), true},
        {std::string(22, 'y'), true},
        {"zz", false},
        {"ok\n", false},
        {"test b ... ", true}}},
      {"line", _IOLBF, {{"test a ... ", false}, {"ok\n", false}, {"test b ... ", false}}},
      {"unbuffered", _IONBF, {{"a", false}, {"test a ... ", false}}},
      {"default", -1, {{"test a ... ", false}}},
      {"larger than the buffer", _IOFBF, {{"test a ... ", false}, {std::string(100, 'x'), false}}},
  };
  for (const BufferCase& buffer_case : cases) {
    auto case_note = runner::note(buffer_case.name);
    PipeStream pipe(buffer_case.mode);
    RUNNER_CHECK_NE(pipe.stream(), nullptr);
    for (const WriteStep& step : buffer_case.steps) {
      auto step_note = runner::note("write ", show_value(step.bytes));
      bool stays = false;
      {
        StdioStreamLock locked(pipe.stream());
        stays = stdio_write_stays_buffered(pipe.stream(), step.bytes);
        RUNNER_CHECK_EQ(std::fwrite(step.bytes.data(), 1, step.bytes.size(), pipe.stream()), step.bytes.size());
      }
      RUNNER_EXPECT_EQ(stays, step.stays);
      const std::string arrived = pipe.arrived();
      if (stays) {
        RUNNER_EXPECT_EQ(arrived, "");
      }
    }
  }
}

RUNNER_CASE(stdio_buffer_a_flush_writes_nothing_only_when_nothing_waits) {
  PipeStream pipe(_IOFBF);
  RUNNER_CHECK_NE(pipe.stream(), nullptr);
  StdioStreamLock locked(pipe.stream());
  std::fputs("running 2 tests\n", pipe.stream());
  std::fflush(pipe.stream());
  pipe.arrived();
  RUNNER_EXPECT(stdio_flush_writes_nothing(pipe.stream()));
  std::fputs("test a ... ", pipe.stream());
  RUNNER_EXPECT(!(stdio_flush_writes_nothing(pipe.stream())));
  std::fflush(pipe.stream());
  RUNNER_EXPECT_EQ(pipe.arrived(), "test a ... ");
  RUNNER_EXPECT(stdio_flush_writes_nothing(pipe.stream()));
}

}  // namespace
}  // namespace runner
