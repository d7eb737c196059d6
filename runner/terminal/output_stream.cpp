#include "runner/terminal/output_stream.hpp"

#include <cerrno>
#include <optional>
#include <system_error>

#include "runner/process/interrupt_watch.hpp"
#include "runner/support/os_error.hpp"
#include "runner/streams/stdio_buffer.hpp"
#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

[[noreturn]] void throw_stream_error() {
  int code = errno != 0 ? errno : EIO;
  throw IoError(std::error_code(code, std::system_category()));
}

}  // namespace

// A report write may stall on a reader that does not read; an interrupt
// must not wait for it to end. Only a call that reaches the system can
// stall: one that only fills the buffer changes no signal mask, which
// spares most report writes two system calls.
void StdioStream::write(std::string_view bytes) {
  if (bytes.empty()) return;
  StdioStreamLock locked(stream_);
  std::optional<EndingSignalsHeldBack> held_back;
  if (!stdio_write_stays_buffered(stream_, bytes)) held_back.emplace();
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) throw_stream_error();
}

void StdioStream::flush() {
  StdioStreamLock locked(stream_);
  std::optional<EndingSignalsHeldBack> held_back;
  if (!stdio_flush_writes_nothing(stream_)) held_back.emplace();
  errno = 0;
  if (std::fflush(stream_) != 0) throw_stream_error();
}

namespace {

// The runner's standard output as it is at each call: a run may move it to a
// descriptor of its own (streams/separated_output.hpp).
class RunnerStdout final : public OutputStream {
 public:
  void write(std::string_view bytes) override { StdioStream(console_stdout()).write(bytes); }
  void flush() override { StdioStream(console_stdout()).flush(); }
};

}  // namespace

OutputStream& standard_output() {
  // The report is never a case's output, whichever thread writes it.
  static RunnerStdout stream;
  return stream;
}

}  // namespace runner
