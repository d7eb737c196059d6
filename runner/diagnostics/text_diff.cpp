#include "runner/diagnostics/text_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runner/support/utf8.hpp"

namespace runner {

namespace {

// Work (diagonal steps and matched lines) that the search for the shortest
// edit may spend in one diff; past it, the changes left are shown whole.
constexpr std::uint64_t kDiffWorkBudget = std::uint64_t{1} << 25;

// `text` cut after each line feed; a last piece without one is a line too.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// A part of the two line sequences still to be compared: [a0, a1) of the
// expected lines against [b0, b1) of the actual ones.
struct Span {
  std::size_t a0, a1, b0, b1;
};

// Which lines of each side are not shared, found by the linear-space
// shortest-edit search that splits a span at the middle of its shortest edit.
// The spans wait on a work list, not on the call stack, so deep splits cannot
// exhaust a case's stack; the marks do not depend on the order of the work.
class EditSearch {
 public:
  EditSearch(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
      : a_(a), b_(b), removed_(a.size(), false), added_(b.size(), false) {}

  void run() {
    std::vector<Span> work{{0, a_.size(), 0, b_.size()}};
    while (!work.empty()) {
      Span span = work.back();
      work.pop_back();
      while (span.a0 < span.a1 && span.b0 < span.b1 && a_[span.a0] == b_[span.b0]) ++span.a0, ++span.b0;
      while (span.a0 < span.a1 && span.b0 < span.b1 && a_[span.a1 - 1] == b_[span.b1 - 1]) --span.a1, --span.b1;
      if (span.a0 == span.a1 || span.b0 == span.b1) {
        mark_whole(span);
        continue;
      }
      std::size_t x = 0, y = 0;
      if (!middle_split(span, x, y) || (x == span.a0 && y == span.b0) || (x == span.a1 && y == span.b1)) {
        mark_whole(span);
        continue;
      }
      work.push_back({span.a0, x, span.b0, y});
      work.push_back({x, span.a1, y, span.b1});
    }
  }

  const std::vector<bool>& removed() const { return removed_; }
  const std::vector<bool>& added() const { return added_; }

 private:
  void mark_whole(const Span& span) {
    for (std::size_t i = span.a0; i < span.a1; ++i) removed_[i] = true;
    for (std::size_t j = span.b0; j < span.b1; ++j) added_[j] = true;
  }

  // Searches from both ends of `span` (trimmed, both sides non-empty) for
  // where the forward and backward paths of a shortest edit meet, and gives
  // that point as (x, y). False when there is no shared line or the budget
  // ran out.
  bool middle_split(const Span& span, std::size_t& split_x, std::size_t& split_y) {
    const std::int64_t n = static_cast<std::int64_t>(span.a1 - span.a0);
    const std::int64_t m = static_cast<std::int64_t>(span.b1 - span.b0);
    const std::uint32_t* a = a_.data() + span.a0;
    const std::uint32_t* b = b_.data() + span.b0;
    const std::int64_t max_d = (n + m + 1) / 2;
    const std::int64_t offset = max_d;
    const std::int64_t length = 2 * max_d + 2;
    forward_.assign(static_cast<std::size_t>(length), -1);
    backward_.assign(static_cast<std::size_t>(length), -1);
    auto fwd = [&](std::int64_t k) -> std::int64_t& { return forward_[static_cast<std::size_t>(offset + k)]; };
    auto bwd = [&](std::int64_t k) -> std::int64_t& { return backward_[static_cast<std::size_t>(offset + k)]; };
    fwd(1) = 0;
    bwd(1) = 0;
    const std::int64_t delta = n - m;
    const bool front = delta % 2 != 0;
    std::int64_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    for (std::int64_t d = 0; d < max_d; ++d) {
      for (std::int64_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        std::int64_t x1 = (k1 == -d || (k1 != d && fwd(k1 - 1) < fwd(k1 + 1))) ? fwd(k1 + 1) : fwd(k1 - 1) + 1;
        std::int64_t y1 = x1 - k1;
        while (x1 < n && y1 < m && a[x1] == b[y1]) ++x1, ++y1, ++work_;
        fwd(k1) = x1;
        if (++work_ > kDiffWorkBudget) return false;
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else if (front) {
          const std::int64_t k2 = delta - k1;
          if (k2 >= -offset && offset + k2 < length && bwd(k2) != -1 && x1 >= n - bwd(k2)) {
            split_x = span.a0 + static_cast<std::size_t>(x1);
            split_y = span.b0 + static_cast<std::size_t>(y1);
            return true;
          }
        }
      }
      for (std::int64_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        std::int64_t x2 = (k2 == -d || (k2 != d && bwd(k2 - 1) < bwd(k2 + 1))) ? bwd(k2 + 1) : bwd(k2 - 1) + 1;
        std::int64_t y2 = x2 - k2;
        while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) ++x2, ++y2, ++work_;
        bwd(k2) = x2;
        if (++work_ > kDiffWorkBudget) return false;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!front) {
          const std::int64_t k1 = delta - k2;
          if (k1 >= -offset && offset + k1 < length && fwd(k1) != -1) {
            const std::int64_t x1 = fwd(k1);
            const std::int64_t y1 = x1 - k1;
            if (x1 >= n - x2) {
              split_x = span.a0 + static_cast<std::size_t>(x1);
              split_y = span.b0 + static_cast<std::size_t>(y1);
              return true;
            }
          }
        }
      }
    }
    return false;
  }

  const std::vector<std::uint32_t>& a_;
  const std::vector<std::uint32_t>& b_;
  std::vector<bool> removed_;
  std::vector<bool> added_;
  std::vector<std::int64_t> forward_;
  std::vector<std::int64_t> backward_;
  std::uint64_t work_ = 0;
};

// One line of the edit: shared (' '), removed from the expected side ('-')
// or added on the actual side ('+'), with its index on each side it is on.
struct EditLine {
  char kind;
  std::size_t a;
  std::size_t b;
};

// A line as the diff shows it: its mark, its text without the line feed, a
// closing carriage return as \r, and the note when no line feed ends it.
void append_line(std::vector<std::string>& out, char mark, std::string_view line) {
  const bool has_feed = !line.empty() && line.back() == '\n';
  if (has_feed) line.remove_suffix(1);
  const bool has_return = !line.empty() && line.back() == '\r';
  if (has_return) line.remove_suffix(1);
  std::string text(1, mark);
  text.append(line);
  if (has_return) text += "\\r";
  out.push_back(std::move(text));
  if (!has_feed) out.emplace_back("\\ No newline at end of file");
}

// "start,count" of a hunk's side: a side with no lines gives the line before.
std::string hunk_range(std::size_t first, std::size_t count) {
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

char hex_digit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

std::string hex_offset(std::size_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), hex_digit(static_cast<unsigned>(value)));
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

// One side's line of the byte excerpt: `label`, the window's start, and the
// bytes of `bytes` in [start, start + 16), "(end)" when `bytes` ends inside.
std::string excerpt_line(std::string_view label, std::string_view bytes, std::size_t start) {
  constexpr std::size_t kWindow = 16;
  std::string line(label);
  line += " at " + hex_offset(start) + ":";
  const std::size_t end = std::min(bytes.size(), start + kWindow);
  for (std::size_t i = start; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    line += ' ';
    line += hex_digit(byte >> 4);
    line += hex_digit(byte);
  }
  if (bytes.size() < start + kWindow) line += " (end)";
  return line + "\n";
}

}  // namespace

bool counts_as_text(std::string_view bytes) {
  return bytes.find('\0') == std::string_view::npos && is_valid_utf8(bytes);
}

std::string line_diff(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const std::vector<std::string_view> a_lines = split_lines(expected);
  const std::vector<std::string_view> b_lines = split_lines(actual);
  // Lines become numbers, so the search compares numbers, not texts.
  std::unordered_map<std::string_view, std::uint32_t> ids;
  auto number = [&ids](const std::vector<std::string_view>& lines) {
    std::vector<std::uint32_t> numbers;
    numbers.reserve(lines.size());
    for (std::string_view line : lines) {
      numbers.push_back(ids.emplace(line, static_cast<std::uint32_t>(ids.size())).first->second);
    }
    return numbers;
  };
  const std::vector<std::uint32_t> a = number(a_lines);
  const std::vector<std::uint32_t> b = number(b_lines);
  EditSearch search(a, b);
  search.run();

  // The edit in order; at each point the removed lines come before the added.
  std::vector<EditLine> edit;
  edit.reserve(a.size() + b.size());
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    if (i < a.size() && search.removed()[i]) {
      edit.push_back({'-', i++, j});
    } else if (j < b.size() && search.added()[j]) {
      edit.push_back({'+', i, j++});
    } else {
      edit.push_back({' ', i++, j++});
    }
  }

  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < edit.size()) {
    while (pos < edit.size() && edit[pos].kind == ' ') ++pos;
    if (pos == edit.size()) break;
    // A hunk: its changes with the context around them; changes closer than
    // twice the context share one hunk.
    const std::size_t first = pos >= kDiffContextLines ? pos - kDiffContextLines : 0;
    std::size_t last_change = pos;
    std::size_t scan = pos;
    while (scan < edit.size()) {
      if (edit[scan].kind != ' ') {
        last_change = scan;
      } else if (scan - last_change > 2 * kDiffContextLines) {
        break;
      }
      ++scan;
    }
    const std::size_t end = std::min(edit.size(), last_change + 1 + kDiffContextLines);
    std::size_t a_count = 0, b_count = 0;
    for (std::size_t k = first; k < end; ++k) {
      if (edit[k].kind != '+') ++a_count;
      if (edit[k].kind != '-') ++b_count;
    }
    lines.push_back("@@ -" + hunk_range(edit[first].a, a_count) + " +" + hunk_range(edit[first].b, b_count) + " @@");
    for (std::size_t k = first; k < end; ++k) {
      const EditLine& line = edit[k];
      append_line(lines, line.kind, line.kind == '+' ? b_lines[line.b] : a_lines[line.a]);
    }
    pos = end;
  }

  std::string text;
  const std::size_t shown = std::min(lines.size(), kDiffLineLimit);
  for (std::size_t k = 0; k < shown; ++k) text += lines[k] + "\n";
  if (lines.size() > shown) text += "… (" + std::to_string(lines.size() - shown) + " more diff lines)\n";
  return text;
}

std::string byte_difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t offset = 0;
  while (offset < common && expected[offset] == actual[offset]) ++offset;
  const std::size_t start = offset - std::min<std::size_t>(offset, 8);
  std::string text = "expected: " + std::to_string(expected.size()) + " bytes\n";
  text += "  actual: " + std::to_string(actual.size()) + " bytes\n";
  text += "first difference at offset " + std::to_string(offset) + " (" + hex_offset(offset) + ")\n";
  text += excerpt_line("expected", expected, start);
  text += excerpt_line("  actual", actual, start);
  return text;
}

std::string difference(std::string_view expected, std::string_view actual) {
  if (counts_as_text(expected) && counts_as_text(actual)) return line_diff(expected, actual);
  return byte_difference(expected, actual);
}

}  // namespace runner
