#include <unistd.h>

#include "runner/terminal/console.hpp"

namespace runner {

namespace {

// This platform has no console text attributes: standard output is always
// "not a console".
class PosixConsole final : public Console {
 public:
  ConsoleHandle std_output_handle() override { return static_cast<ConsoleHandle>(STDOUT_FILENO); }
  std::optional<std::uint16_t> screen_buffer_attributes(ConsoleHandle) override { return std::nullopt; }
  bool set_text_attribute(ConsoleHandle, std::uint16_t) override { return false; }
};

}  // namespace

Console& system_console() {
  static PosixConsole console;
  return console;
}

}  // namespace runner
