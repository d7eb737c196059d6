#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "runner/review/review_diff.hpp"
#include "runner/support/environment.hpp"
#include "runner/terminal/output_stream.hpp"

namespace runner::review {

// When the review colours its screen: always, never, or when standard
// output is a terminal and NO_COLOR is unset or empty.
enum class ColourChoice { Auto, Always, Never };

bool use_colour(ColourChoice choice, const Environment& environment, bool stdout_terminal);

// Where the review writes what a user reads: text, and diff lines in their
// tones. Writes throw IoError on failure.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual void write(std::string_view text) = 0;
  virtual void show(const std::vector<ShownLine>& lines) = 0;
};

// A screen over `out`: plain bytes when `colour` is false or the terminal
// described by the environment (TERM) has no colours; else removed lines in
// red, added ones in green, headers in cyan and the heading bold, with the
// marked parts of a line in reverse video (bold where the terminal has none).
std::unique_ptr<Screen> open_screen(bool colour, const Environment& environment, OutputStream& out);

}  // namespace runner::review
