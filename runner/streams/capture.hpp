#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace runner {

// The bytes one case printed while its output was captured. Appended to by
// the capturing thread, read by anyone; every access holds the lock.
class CaptureBuffer {
 public:
  void append(std::string_view bytes);
  std::string contents() const;
  // Moves the bytes out, leaving the buffer empty.
  std::string take();

 private:
  friend std::string_view stop_current_capture_in_fault() noexcept;

  mutable std::mutex mutex_;
  std::string bytes_;
};

// Puts a dispatching buffer under std::cout, std::cerr and std::clog, and
// dispatching streams in place of C stdio's stdout and stderr, once per
// process: a thread that is capturing writes into its CaptureBuffer, any other
// thread passes straight through to the original stream. Writes made to
// console_stdout() and console_stderr() (stdio_diversion.hpp: the runner's
// reports and notes) never pass through it. Call it while no other thread
// prints.
void install_output_capture();

// While it lives, what the calling thread writes to std::cout, std::cerr,
// std::clog and C stdio's stdout and stderr goes into `buffer` (installing
// the dispatcher when needed). The buffer must outlive the scope. Ends the
// capture when destroyed, unless it was stopped earlier with
// stop_current_capture.
class ScopedCapture {
 public:
  explicit ScopedCapture(CaptureBuffer& buffer);
  ~ScopedCapture();
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;

 private:
  CaptureBuffer* previous_;
};

// Stops capturing on the calling thread and returns the buffer it was
// capturing into, or nullptr when it was not capturing.
CaptureBuffer* stop_current_capture() noexcept;

// stop_current_capture for a fault handler running on the capturing thread:
// async-signal-safe (no lock, no allocation). Returns the bytes captured so
// far, valid until the buffer changes; empty when the thread was not
// capturing, or when the fault interrupted a change of its buffer.
std::string_view stop_current_capture_in_fault() noexcept;

}  // namespace runner
