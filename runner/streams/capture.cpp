#include "runner/streams/capture.hpp"

#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <utility>

#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

// The buffer the calling thread captures into, or nullptr. A plain pointer so
// that reading it needs no initialisation and is safe everywhere.
thread_local CaptureBuffer* current_buffer = nullptr;

// Set while the calling thread changes a capture buffer's bytes, so that a
// fault handler on that thread never reads them half-changed. Only the
// capturing thread changes its buffer, so a per-thread mark suffices.
thread_local volatile std::sig_atomic_t changing_buffer = 0;

// Marks the calling thread as changing a buffer for its lifetime.
class ChangingBuffer {
 public:
  ChangingBuffer() noexcept {
    changing_buffer = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~ChangingBuffer() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    changing_buffer = 0;
  }
  ChangingBuffer(const ChangingBuffer&) = delete;
  ChangingBuffer& operator=(const ChangingBuffer&) = delete;
};

// Sits under one standard stream. It has no put area, so every write reaches
// overflow or xsputn and nothing is kept in it; the object itself is never
// modified after construction, so any number of threads may write through it
// at once. The original buffers below are the synchronised stdio ones, which
// lock per call.
class DispatchingBuffer final : public std::streambuf {
 public:
  explicit DispatchingBuffer(std::streambuf* original) : original_(original) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char byte = traits_type::to_char_type(c);
    if (CaptureBuffer* buffer = current_buffer) {
      buffer->append(std::string_view(&byte, 1));
      return c;
    }
    if (original_ == nullptr) return traits_type::eof();
    return original_->sputc(byte);
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (count <= 0) return 0;
    if (CaptureBuffer* buffer = current_buffer) {
      buffer->append(std::string_view(bytes, static_cast<std::size_t>(count)));
      return count;
    }
    if (original_ == nullptr) return 0;
    return original_->sputn(bytes, count);
  }

  int sync() override {
    if (current_buffer != nullptr) return 0;
    if (original_ == nullptr) return 0;
    return original_->pubsync();
  }

 private:
  std::streambuf* const original_;
};

// Keeps what a capturing thread writes through C stdio in its buffer.
Diverted divert_to_current_capture(std::string_view bytes) noexcept {
  CaptureBuffer* buffer = current_buffer;
  if (buffer == nullptr) return Diverted::Declined;
  try {
    buffer->append(bytes);
  } catch (...) {
    return Diverted::Failed;
  }
  return Diverted::Taken;
}

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  ChangingBuffer changing;
  bytes_.append(bytes);
}

std::string CaptureBuffer::take() {
  std::lock_guard lock(mutex_);
  ChangingBuffer changing;
  return std::exchange(bytes_, std::string());
}

std::string CaptureBuffer::contents() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void install_output_capture() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // Never destroyed: the streams are flushed during the process's exit,
    // after static objects of this library may already be gone.
    for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog}) {
      stream->rdbuf(new DispatchingBuffer(stream->rdbuf()));
    }
    divert_standard_stdio(divert_to_current_capture);
  });
}

ScopedCapture::ScopedCapture(CaptureBuffer& buffer) : previous_(current_buffer) {
  install_output_capture();
  current_buffer = &buffer;
}

ScopedCapture::~ScopedCapture() { current_buffer = previous_; }

CaptureBuffer* stop_current_capture() noexcept {
  CaptureBuffer* buffer = current_buffer;
  current_buffer = nullptr;
  return buffer;
}

std::string_view stop_current_capture_in_fault() noexcept {
  CaptureBuffer* buffer = stop_current_capture();
  if (buffer == nullptr || changing_buffer != 0) return {};
  return buffer->bytes_;
}

}  // namespace runner
