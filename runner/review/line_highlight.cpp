/*
 * Finds which pieces of two paired lines differ. Both lines are cut into pieces, a table of
 * longest common sequences is filled from the ends, and a walk from the front flags the shared
 * pieces; the rest come out marked. The resulting parts are views into the caller's lines, which
 * must outlive them.
 */
#include "runner/review/line_highlight.hpp"

#include <algorithm>
#include <cstdint>

namespace runner::review {

namespace {

bool word_byte(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as negative.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || byte == '_' || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z');
}

// `line` cut into words, runs of spaces, and single other bytes.
std::vector<std::string_view> tokens(std::string_view line) {
  // The pieces cover the line in order without gaps or empty pieces, which join relies on: "a  b"
  // gives "a", "  " and "b".
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = start + 1;
    if (word_byte(line[start])) {
      while (end < line.size() && word_byte(line[end])) ++end;
    } else if (line[start] == ' ') {
      while (end < line.size() && line[end] == ' ') ++end;
    }
    pieces.push_back(line.substr(start, end - start));
    start = end;
  }
  return pieces;
}

// The pieces of one side as parts, a piece marked when `shared` says it is
// not in the common sequence; neighbours of one mark are joined.
std::vector<LinePart> join(std::string_view line, const std::vector<std::string_view>& pieces,
                           const std::vector<char>& shared) {
  std::vector<LinePart> parts;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool marked = !shared[i];
    // Neighbouring pieces touch in the line, so one longer view starting at the earlier part
    // covers both.
    if (!parts.empty() && parts.back().marked == marked) {
      parts.back().text =
          line.substr(parts.back().text.data() - line.data(), parts.back().text.size() + pieces[i].size());
    } else {
      parts.push_back({line.substr(offset, pieces[i].size()), marked});
    }
    offset += pieces[i].size();
  }
  return parts;
}

std::vector<LinePart> whole(std::string_view line) {
  // An empty line gives no parts, not one empty part.
  if (line.empty()) return {};
  return {{line, false}};
}

}  // namespace

LinePairMarks mark_line_changes(std::string_view removed, std::string_view added) {
  const std::vector<std::string_view> a = tokens(removed);
  const std::vector<std::string_view> b = tokens(added);
  // Bounds the table below at 501 by 501 cells.
  if (a.size() > kHighlightWordLimit || b.size() > kHighlightWordLimit) return {whole(removed), whole(added)};

  // lengths[i][j]: the longest common sequence of a[i..] and b[j..].
  const std::size_t width = b.size() + 1;
  // The extra row and column stay zero and stand for an empty rest, so the i + 1 and j + 1 reads
  // need no bounds check.
  std::vector<std::uint32_t> lengths((a.size() + 1) * width, 0);
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      lengths[i * width + j] = a[i] == b[j] ? lengths[(i + 1) * width + j + 1] + 1
                                            : std::max(lengths[(i + 1) * width + j], lengths[i * width + j + 1]);
    }
  }
  std::vector<char> a_shared(a.size(), 0), b_shared(b.size(), 0);
  bool shares_more_than_spaces = false;
  // On a tie the piece of a is passed over first. For "Hello, Ada" and "Hello, Adam" the first
  // three pieces match; then both lengths are 0, i reaches the end, and "Ada" and "Adam" both stay
  // unshared.
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) {
      if (a[i].front() != ' ') shares_more_than_spaces = true;
      a_shared[i++] = 1;
      b_shared[j++] = 1;
    } else if (lengths[(i + 1) * width + j] >= lengths[i * width + j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  if (!shares_more_than_spaces) return {whole(removed), whole(added)};
  return {join(removed, a, a_shared), join(added, b, b_shared)};
}

}  // namespace runner::review
