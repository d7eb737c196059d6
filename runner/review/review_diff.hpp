#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/review/line_highlight.hpp"

namespace runner::review {

// What a shown line is: a heading, a hunk header or note, a shared line, or
// a line removed from the golden file or added by the pending value.
enum class Tone { Heading, Header, Context, Removed, Added };

// One line of the review screen, without its line feed: its tone and its
// parts, some of them marked to stand out (the changed words of a changed
// line, trailing spaces). The parts view the owning ReviewDiff's text.
struct ShownLine {
  Tone tone = Tone::Context;
  std::vector<LinePart> parts;
};

// The difference a pending value makes to its golden file, ready to show.
// It owns the text its lines view; it is moved, never copied.
class ReviewDiff {
 public:
  ReviewDiff() = default;
  ReviewDiff(ReviewDiff&&) = default;
  ReviewDiff& operator=(ReviewDiff&&) = default;
  ReviewDiff(const ReviewDiff&) = delete;
  ReviewDiff& operator=(const ReviewDiff&) = delete;

  std::vector<ShownLine> lines;

 private:
  friend ReviewDiff review_diff(std::string_view, const std::optional<std::string>&, std::string_view);
  std::deque<std::string> owned_;  // a deque: its strings never move
};

// The lines shown for the golden file named `shown`: a heading (which says
// when the golden file is new, or when the value equals it), then the line
// diff the golden store's messages use, bounded as they are, from `golden`
// (nothing: no golden file yet, so every line is added) to `pending`. A
// removed line followed by an added one are paired and their changed words
// marked; trailing spaces of a line are shown as '·' and marked; binary
// values show their sizes and first difference.
ReviewDiff review_diff(std::string_view shown, const std::optional<std::string>& golden, std::string_view pending);

// The lines as plain text, each ending with a line feed.
std::string plain_text(const std::vector<ShownLine>& lines);

}  // namespace runner::review
