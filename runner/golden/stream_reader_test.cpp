#include "runner/golden/stream_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner::golden {
namespace {

constexpr std::size_t kWritten = 8u * 1024 * 1024;

// A pipe whose writer thread writes kWritten bytes and notes how many the
// reader let through; the read end closes before the writer is joined, so a
// reader that gives up early shows as a short count rather than a hang.
class WrittenPipe {
 public:
  WrittenPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    read_end_ = fds[0];
    const int write_end = fds[1];
    writer_ = std::thread([this, write_end] {
      const std::string block(64 * 1024, 'x');
      while (written_ < kWritten) {
        const ssize_t n = ::write(write_end, block.data(), std::min(block.size(), kWritten - written_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written_ += static_cast<std::size_t>(n);
      }
      ::close(write_end);
    });
  }
  ~WrittenPipe() { finish(); }
  WrittenPipe(const WrittenPipe&) = delete;
  WrittenPipe& operator=(const WrittenPipe&) = delete;

  int read_end() const { return read_end_; }

  // Closes the read end, waits for the writer and returns what it wrote.
  std::size_t finish() {
    if (read_end_ >= 0) ::close(read_end_);
    read_end_ = -1;
    if (writer_.joinable()) writer_.join();
    return written_;
  }

 private:
  int read_end_ = -1;
  std::size_t written_ = 0;
  std::thread writer_;
};

void fail_at_once(std::string&, std::string_view) { throw std::bad_alloc(); }

// Keeps the first mebibyte, then runs out of memory.
void fail_after_a_mebibyte(std::string& into, std::string_view chunk) {
  if (into.size() + chunk.size() > 1024 * 1024) throw std::bad_alloc();
  into.append(chunk);
}

RUNNER_CASE(read_stream_memory_running_out_empties_the_stream_tells_it_and_still_drains_the_writer) {
  struct Row {
    const char* name;
    AppendChunk append;
    int error;
    std::size_t size;
  };
  const Row rows[] = {
      {"enough memory", append_chunk, 0, kWritten},
      {"no memory for the first chunk", fail_at_once, ENOMEM, 0},
      {"no memory after a mebibyte", fail_after_a_mebibyte, ENOMEM, 0},
  };
  for (const Row& row : rows) {
    WrittenPipe pipe;
    StreamRead stream;
    read_available(pipe.read_end(), stream, row.append);
    runner::expect(stream.ended, row.name);
    RUNNER_EXPECT_EQ(stream.error, row.error, row.name);
    // The cases compare a stream that could not be read as empty.
    RUNNER_EXPECT_EQ(stream.bytes.size(), row.size, row.name);
    // Read to the end: the writer was never cut off by a closed pipe.
    RUNNER_EXPECT_EQ(pipe.finish(), kWritten, row.name);
  }
}

}  // namespace
}  // namespace runner::golden
