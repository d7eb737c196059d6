#pragma once

// Test support for the terminals: an output stream and a console that record
// what happens to them, in order, in one shared log, and can be told to fail.
// Used only by the *_test.cpp files.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "runner/support/os_error.hpp"
#include "runner/terminal/console.hpp"
#include "runner/terminal/output_stream.hpp"

namespace runner::testing_support {

using EventLog = std::vector<std::string>;

// Logs "write <bytes>" and "flush"; `bytes()` is everything written.
class RecordingStream final : public OutputStream {
 public:
  explicit RecordingStream(EventLog& log) : log_(log) {}
  void write(std::string_view bytes) override {
    if (fail_writes) throw IoError(std::error_code(EPIPE, std::system_category()));
    log_.push_back("write " + std::string(bytes));
    bytes_ += bytes;
  }
  void flush() override {
    if (fail_flushes) throw IoError(std::error_code(EPIPE, std::system_category()));
    log_.push_back("flush");
  }
  const std::string& bytes() const { return bytes_; }

  bool fail_writes = false;
  bool fail_flushes = false;

 private:
  EventLog& log_;
  std::string bytes_;
};

// A console whose screen buffer holds `attributes` (nothing: not a console).
// Logs "query" for each screen-buffer query and "attribute 0x.." for each
// attribute call, which succeeds exactly when the buffer is a console.
class FakeConsole final : public Console {
 public:
  FakeConsole(EventLog& log, std::optional<std::uint16_t> attributes) : log_(log), attributes_(attributes) {}
  ConsoleHandle std_output_handle() override { return kHandle; }
  std::optional<std::uint16_t> screen_buffer_attributes(ConsoleHandle handle) override {
    log_.push_back(handle == kHandle ? "query" : "query with a wrong handle");
    return attributes_;
  }
  bool set_text_attribute(ConsoleHandle handle, std::uint16_t attributes) override {
    char text[32];
    std::snprintf(text, sizeof text, "attribute 0x%02x", static_cast<unsigned>(attributes));
    log_.push_back(handle == kHandle ? text : "attribute call with a wrong handle");
    if (!attributes_) return false;
    attributes_ = attributes;
    return true;
  }

 private:
  static constexpr ConsoleHandle kHandle = 0x7E57;
  EventLog& log_;
  std::optional<std::uint16_t> attributes_;
};

}  // namespace runner::testing_support
