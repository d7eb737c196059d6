#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace runner::review {

// A piece of a shown line: its bytes and whether they differ from the line
// it is paired with (or, for trailing spaces, whether they are to be seen).
struct LinePart {
  std::string_view text;
  bool marked = false;

  friend bool operator==(const LinePart&, const LinePart&) = default;
};

// The two lines of a changed pair, each cut into unmarked and marked parts
// that join back into the line.
struct LinePairMarks {
  std::vector<LinePart> removed;
  std::vector<LinePart> added;
};

// Lines longer than this many words are compared whole: their pieces are
// left unmarked, and the whole pair reads as changed.
inline constexpr std::size_t kHighlightWordLimit = 500;

// Marks the words (runs of letters, digits, '_' and non-ASCII bytes), the
// runs of spaces and the single other characters by which `removed` and
// `added` differ, through the longest common sequence of those pieces.
// Adjacent pieces of one mark are joined; a multi-byte character is never
// cut. A pair that shares no word or character but spaces, or that is too
// long to compare, is left unmarked: highlighting all of it says nothing.
LinePairMarks mark_line_changes(std::string_view removed, std::string_view added);

}  // namespace runner::review
