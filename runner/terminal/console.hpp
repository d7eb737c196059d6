#pragma once

#include <cstdint>
#include <optional>

namespace runner {

// An opaque console handle, as the standard-handle query returns it.
using ConsoleHandle = std::uintptr_t;

// The console calls a console terminal makes, standing in for the Windows
// console functions GetStdHandle(STD_OUTPUT_HANDLE), GetConsoleScreenBufferInfo
// and SetConsoleTextAttribute, so tests can drive the terminal with a fake.
class Console {
 public:
  virtual ~Console() = default;
  // The handle of standard output.
  virtual ConsoleHandle std_output_handle() = 0;
  // The screen buffer's text attribute word, or nothing when the handle is
  // not a console.
  virtual std::optional<std::uint16_t> screen_buffer_attributes(ConsoleHandle handle) = 0;
  // Sets the text attributes of later output; false when the call fails.
  virtual bool set_text_attribute(ConsoleHandle handle, std::uint16_t attributes) = 0;
};

// The console of this process. On this platform standard output is never a
// console: its queries fail and attribute calls have no effect.
Console& system_console();

}  // namespace runner
