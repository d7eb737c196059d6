#include "runner/diagnostics/text_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "runner/support/concat.hpp"
#include "runner/support/escaped_text.hpp"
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

// The lines of both sides as numbers, equal exactly when the lines are equal,
// so that the search compares numbers, not texts. Distinct lines are kept in
// an open-addressing table of at least twice as many slots as lines.
void number_lines(const std::vector<std::string_view>& a_lines, const std::vector<std::string_view>& b_lines,
                  std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b) {
  std::size_t mask = 1;
  while (mask < 2 * (a_lines.size() + b_lines.size())) mask = mask * 2 + 1;
  std::vector<std::uint32_t> slots(mask + 1, 0);  // a line's number plus one; 0 is free
  std::vector<std::string_view> distinct;
  auto number = [&](const std::vector<std::string_view>& lines, std::vector<std::uint32_t>& numbers) {
    numbers.reserve(lines.size());
    for (std::string_view line : lines) {
      std::size_t slot = std::hash<std::string_view>{}(line)&mask;
      while (slots[slot] != 0 && distinct[slots[slot] - 1] != line) slot = (slot + 1) & mask;
      if (slots[slot] == 0) {
        distinct.push_back(line);
        slots[slot] = static_cast<std::uint32_t>(distinct.size());
      }
      numbers.push_back(slots[slot] - 1);
    }
  };
  number(a_lines, a);
  number(b_lines, b);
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
      : a_(a), b_(b), removed_(a.size(), 0), added_(b.size(), 0) {}

  void run() {
    std::vector<std::size_t> work;
    push(work, {0, a_.size(), 0, b_.size()});
    while (!work.empty()) {
      Span span = pop(work);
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
      push(work, {span.a0, x, span.b0, y});
      push(work, {x, span.a1, y, span.b1});
    }
  }

  // One mark per line, nonzero when the line is not shared.
  const std::vector<char>& removed() const { return removed_; }
  const std::vector<char>& added() const { return added_; }

 private:
  // The work list holds each span as its four bounds.
  static void push(std::vector<std::size_t>& work, const Span& span) {
    for (std::size_t bound : {span.a0, span.a1, span.b0, span.b1}) work.push_back(bound);
  }

  static Span pop(std::vector<std::size_t>& work) {
    Span span{};
    for (std::size_t* bound : {&span.b1, &span.b0, &span.a1, &span.a0}) {
      *bound = work.back();
      work.pop_back();
    }
    return span;
  }

  void mark_whole(const Span& span) {
    for (std::size_t i = span.a0; i < span.a1; ++i) removed_[i] = 1;
    for (std::size_t j = span.b0; j < span.b1; ++j) added_[j] = 1;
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
    // The furthest x reached on each diagonal k in [-max_d, max_d + 1].
    std::int64_t* const fwd = forward_.data() + offset;
    std::int64_t* const bwd = backward_.data() + offset;
    fwd[1] = 0;
    bwd[1] = 0;
    const std::int64_t delta = n - m;
    const bool front = delta % 2 != 0;
    std::int64_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    for (std::int64_t d = 0; d < max_d; ++d) {
      for (std::int64_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        std::int64_t x1 = (k1 == -d || (k1 != d && fwd[k1 - 1] < fwd[k1 + 1])) ? fwd[k1 + 1] : fwd[k1 - 1] + 1;
        std::int64_t y1 = x1 - k1;
        while (x1 < n && y1 < m && a[x1] == b[y1]) ++x1, ++y1, ++work_;
        fwd[k1] = x1;
        if (++work_ > kDiffWorkBudget) return false;
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else if (front) {
          const std::int64_t k2 = delta - k1;
          if (k2 >= -offset && offset + k2 < length && bwd[k2] != -1 && x1 >= n - bwd[k2]) {
            split_x = span.a0 + static_cast<std::size_t>(x1);
            split_y = span.b0 + static_cast<std::size_t>(y1);
            return true;
          }
        }
      }
      for (std::int64_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        std::int64_t x2 = (k2 == -d || (k2 != d && bwd[k2 - 1] < bwd[k2 + 1])) ? bwd[k2 + 1] : bwd[k2 - 1] + 1;
        std::int64_t y2 = x2 - k2;
        while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) ++x2, ++y2, ++work_;
        bwd[k2] = x2;
        if (++work_ > kDiffWorkBudget) return false;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!front) {
          const std::int64_t k1 = delta - k2;
          if (k1 >= -offset && offset + k1 < length && fwd[k1] != -1) {
            const std::int64_t x1 = fwd[k1];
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
  std::vector<char> removed_;
  std::vector<char> added_;
  std::vector<std::int64_t> forward_;
  std::vector<std::int64_t> backward_;
  std::uint64_t work_ = 0;
};

// The diff's text as it is written: the first kDiffLineLimit lines, and how
// many more there are.
struct DiffText {
  std::string text;
  std::size_t lines = 0;

  void line(std::initializer_list<std::string_view> pieces) {
    if (++lines > kDiffLineLimit) return;
    append(text, pieces);
    text += '\n';
  }
};

// A line as the diff shows it: its mark, then its text without the line feed,
// escaped as checks show texts and cut after kDiffLineByteLimit bytes with the
// count of the rest, and the note when no line feed ends it.
void edit_line(DiffText& out, char mark, std::string_view line) {
  const bool has_feed = !line.empty() && line.back() == '\n';
  if (has_feed) line.remove_suffix(1);
  if (out.lines < kDiffLineLimit) {
    std::size_t cut = 0;
    while (cut < line.size()) {
      const std::size_t next = cut + utf8_step(line, cut).length;
      if (next > kDiffLineByteLimit) break;
      cut = next;
    }
    std::string shown(1, mark);
    append_escaped(shown, line.substr(0, cut), '\0');
    if (cut < line.size()) append(shown, {"… (", std::to_string(line.size() - cut), " more bytes)"});
    out.line({shown});
  } else {
    out.line({});
  }
  if (!has_feed) out.line({"\\ No newline at end of file"});
}

// "start,count" of a hunk's side: a side with no lines gives the line before.
std::string hunk_range(std::size_t first, std::size_t count) {
  return concat({std::to_string(count == 0 ? first : first + 1), ",", std::to_string(count)});
}

char hex_digit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

std::string hex_offset(std::size_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), hex_digit(static_cast<unsigned>(value)));
    value >>= 4;
  } while (value != 0);
  digits.insert(0, "0x");
  return digits;
}

// One side's line of the byte excerpt: `label`, the window's start, and the
// bytes of `bytes` in [start, start + 16), "(end)" when `bytes` ends inside.
std::string excerpt_line(std::string_view label, std::string_view bytes, std::size_t start) {
  constexpr std::size_t kWindow = 16;
  std::string line = concat({label, " at ", hex_offset(start), ":"});
  const std::size_t end = std::min(bytes.size(), start + kWindow);
  for (std::size_t i = start; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    line += ' ';
    line += hex_digit(byte >> 4);
    line += hex_digit(byte);
  }
  line += bytes.size() < start + kWindow ? " (end)\n" : "\n";
  return line;
}

}  // namespace

bool counts_as_text(std::string_view bytes) {
  return bytes.find('\0') == std::string_view::npos && is_valid_utf8(bytes);
}

std::string line_diff(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const std::vector<std::string_view> a_lines = split_lines(expected);
  const std::vector<std::string_view> b_lines = split_lines(actual);
  std::vector<std::uint32_t> a, b;
  number_lines(a_lines, b_lines, a, b);
  EditSearch search(a, b);
  search.run();

  // The edit in order, one mark per line: shared (' '), removed from the
  // expected side ('-') or added on the actual side ('+'); at each point the
  // removed lines come before the added.
  std::vector<char> edit;
  edit.reserve(a.size() + b.size());
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    if (i < a.size() && search.removed()[i]) {
      edit.push_back('-');
      ++i;
    } else if (j < b.size() && search.added()[j]) {
      edit.push_back('+');
      ++j;
    } else {
      edit.push_back(' ');
      ++i, ++j;
    }
  }

  DiffText out;
  // `pos` walks the edit; `ai` and `bi` are the indices on each side at `pos`.
  std::size_t pos = 0, ai = 0, bi = 0;
  while (pos < edit.size()) {
    while (pos < edit.size() && edit[pos] == ' ') ++pos, ++ai, ++bi;
    if (pos == edit.size()) break;
    // A hunk: its changes with the context around them; changes closer than
    // twice the context share one hunk. The context before the first change
    // is shared lines, past the end of any earlier hunk.
    const std::size_t before = std::min(pos, kDiffContextLines);
    std::size_t last_change = pos;
    std::size_t scan = pos;
    while (scan < edit.size()) {
      if (edit[scan] != ' ') {
        last_change = scan;
      } else if (scan - last_change > 2 * kDiffContextLines) {
        break;
      }
      ++scan;
    }
    const std::size_t end = std::min(edit.size(), last_change + 1 + kDiffContextLines);
    pos -= before, ai -= before, bi -= before;
    std::size_t a_count = 0, b_count = 0;
    for (std::size_t k = pos; k < end; ++k) {
      if (edit[k] != '+') ++a_count;
      if (edit[k] != '-') ++b_count;
    }
    out.line({"@@ -", hunk_range(ai, a_count), " +", hunk_range(bi, b_count), " @@"});
    for (; pos < end; ++pos) {
      const char mark = edit[pos];
      if (mark == '+') {
        edit_line(out, mark, b_lines[bi++]);
      } else {
        if (mark == ' ') ++bi;
        edit_line(out, mark, a_lines[ai++]);
      }
    }
  }

  if (out.lines > kDiffLineLimit) {
    append(out.text, {"… (", std::to_string(out.lines - kDiffLineLimit), " more diff lines)\n"});
  }
  return std::move(out.text);
}

std::string byte_difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t offset = 0;
  while (offset < common && expected[offset] == actual[offset]) ++offset;
  const std::size_t start = offset - std::min<std::size_t>(offset, 8);
  return concat({"expected: ", std::to_string(expected.size()), " bytes\n  actual: ", std::to_string(actual.size()),
                 " bytes\nfirst difference at offset ", std::to_string(offset), " (", hex_offset(offset), ")\n",
                 excerpt_line("expected", expected, start), excerpt_line("  actual", actual, start)});
}

std::string difference(std::string_view expected, std::string_view actual) {
  if (counts_as_text(expected) && counts_as_text(actual)) return line_diff(expected, actual);
  return byte_difference(expected, actual);
}

}  // namespace runner
