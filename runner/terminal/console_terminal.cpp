/*
 * Colours text by changing the console's attribute word while the bytes go to the stream
 * unchanged. Foreground and background are held as colour numbers and converted to bits only at
 * the console. The constructor records the defaults, and set_foreground and reset change the
 * current pair before apply flushes and sets it.
 */
#include "runner/terminal/console_terminal.hpp"

#include "runner/support/os_error.hpp"

namespace runner {

std::uint16_t console_colour_bits(std::uint32_t colour) {
  const std::uint32_t low = colour > 15 ? colour % 8 : colour & 0x7;
  const std::uint32_t intensity = colour > 15 ? 0x8 : colour & 0x8;
  // Bit 0 and bit 2 trade places and bit 1 stays: 1 becomes 0x4, and 6 becomes 0x3.
  const std::uint32_t swapped = (low & 0x2) | ((low & 0x1) << 2) | ((low & 0x4) >> 2);
  return static_cast<std::uint16_t>(swapped | intensity);
}

ConsoleTerminal::ConsoleTerminal(OutputStream& out, Console& console) : out_(out), console_(console) {
  if (auto attributes = console_.screen_buffer_attributes(console_.std_output_handle())) {
    default_foreground_ = console_colour_bits(*attributes & 0xF);
    default_background_ = console_colour_bits((*attributes >> 4) & 0xF);
  }
  current_foreground_ = default_foreground_;
  current_background_ = default_background_;
}

void ConsoleTerminal::write(std::string_view bytes) {
  out_.write(bytes);
  out_.flush();
}

bool ConsoleTerminal::set_foreground(Colour colour) {
  current_foreground_ = static_cast<std::uint32_t>(colour);
  apply();
  return true;
}

bool ConsoleTerminal::reset() {
  current_foreground_ = default_foreground_;
  current_background_ = default_background_;
  apply();
  return true;
}

void ConsoleTerminal::apply() {
  // Bytes written so far keep the colours in force when they were written.
  try {
    out_.flush();
  } catch (const IoError&) {
  }
  // The background takes bits 4 to 7: foreground 2 on background 6 gives 0x2 | 0x30 = 0x32.
  const auto attributes = static_cast<std::uint16_t>(console_colour_bits(current_foreground_) |
                                                     (console_colour_bits(current_background_) << 4));
  console_.set_text_attribute(console_.std_output_handle(), attributes);
}

}  // namespace runner
