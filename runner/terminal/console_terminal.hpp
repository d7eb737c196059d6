#pragma once

#include <cstdint>
#include <string_view>

#include "runner/terminal/colour_terminal.hpp"
#include "runner/terminal/console.hpp"
#include "runner/terminal/output_stream.hpp"

namespace runner {

// Console text-attribute bits (blue 0x1, green 0x2, red 0x4, intensity 0x8)
// of a colour number, and the colour number of such bits: the mapping swaps
// the blue and red bits, so it is its own inverse. Numbers above 15 map by
// their value modulo 8, plus the intensity bit.
std::uint16_t console_colour_bits(std::uint32_t colour);

// A terminal that colours by setting the console's text attributes. It reads
// the console once, at creation (white on black when standard output is not
// a console), flushes its stream before each attribute change, and ignores
// failing console calls; only stream writes can fail (IoError).
class ConsoleTerminal final : public ColourTerminal {
 public:
  ConsoleTerminal(OutputStream& out, Console& console);
  void write(std::string_view bytes) override;
  bool set_foreground(Colour colour) override;
  bool reset() override;

  std::uint32_t default_foreground() const { return default_foreground_; }
  std::uint32_t default_background() const { return default_background_; }
  std::uint32_t current_foreground() const { return current_foreground_; }
  std::uint32_t current_background() const { return current_background_; }

 private:
  void apply();

  OutputStream& out_;
  Console& console_;
  std::uint32_t default_foreground_ = 7;
  std::uint32_t default_background_ = 0;
  std::uint32_t current_foreground_;
  std::uint32_t current_background_;
};

}  // namespace runner
