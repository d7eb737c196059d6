#pragma once

#include <string_view>

namespace runner {

// Colours in the standard terminal numbering: 0 to 7, and 8 to 15 for their
// bright forms (other numbers pass through as they are).
enum class Colour : unsigned { Black = 0, Red = 1, Green = 2, Yellow = 3, Blue = 4, Magenta = 5, Cyan = 6, White = 7 };

// The object through which every report reaches standard output: a byte
// stream that writes all and flushes, plus two colour operations. All three
// throw IoError on failure; the flags say whether the terminal acted.
class ColourTerminal {
 public:
  virtual ~ColourTerminal() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual bool set_foreground(Colour colour) = 0;
  virtual bool reset() = 0;
};

}  // namespace runner
