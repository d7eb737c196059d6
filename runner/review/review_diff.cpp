/*
 * Turns the difference between a golden and a pending value into lines of toned parts ready to
 * show. A first pass sets each line's tone and splits off its mark and trailing spaces; a second
 * pairs removed lines with added ones and marks the pieces that differ. The parts are views,
 * mostly into strings kept in the diff's owned_, so they must not outlive it, and owned_ must keep
 * earlier strings in place as it grows.
 */
#include "runner/review/review_diff.hpp"

#include "runner/diagnostics/text_diff.hpp"
#include "runner/support/concat.hpp"

namespace runner::review {

namespace {

// Shown for each trailing space.
constexpr std::string_view kVisibleSpace = "\u23b5";

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // A final newline adds no empty line, while one in the middle does: "a\n\nb\n" gives "a", ""
    // and "b".
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

Tone tone_of(std::string_view line) {
  if (line.starts_with('-')) return Tone::Removed;
  if (line.starts_with('+')) return Tone::Added;
  if (line.starts_with(' ')) return Tone::Context;
  // Also the result for an empty line and for notes that begin with a backslash.
  return Tone::Header;
}

// These are the tones whose lines begin with a one-character mark, so the body can be taken from
// the second character on.
bool is_edit(Tone tone) { return tone == Tone::Removed || tone == Tone::Added || tone == Tone::Context; }

}  // namespace

ReviewDiff review_diff(std::string_view shown, const std::optional<std::string>& golden, std::string_view pending) {
  ReviewDiff diff;
  // A missing golden file is compared as an empty value, so all of the pending value shows as
  // added.
  const std::string_view old_value = golden ? std::string_view(*golden) : std::string_view();
  const std::string& text = diff.owned_.emplace_back(difference(old_value, pending));
  std::string_view heading_note = " (- golden file, + pending value)";
  // Tested before the empty diff: a new file with an empty value has no differences either, but
  // must still be announced as new.
  if (!golden) {
    heading_note = " (new golden file, + pending value)";
  } else if (text.empty()) {
    heading_note = " (the pending value equals the golden file)";
  }
  diff.lines.push_back({Tone::Heading, {{diff.owned_.emplace_back(concat({shown, heading_note})), false}}});

  // Each line of the diff is split after its mark and before its trailing
  // spaces, which are replaced by visible ones. Binary values have no lines:
  // their sizes and first difference are shown as they are.
  const bool text_diff = counts_as_text(old_value) && counts_as_text(pending);
  for (std::string_view line : split_lines(text)) {
    ShownLine shown_line{tone_of(line), {}};
    if (!is_edit(shown_line.tone) || !text_diff) {
      // In a binary report a line that happens to begin with '-' or '+' becomes context, which
      // keeps the pairing pass below from touching it.
      shown_line.tone = is_edit(shown_line.tone) ? Tone::Context : Tone::Header;
      shown_line.parts.push_back({line, false});
      diff.lines.push_back(std::move(shown_line));
      continue;
    }
    std::string_view body = line.substr(1);
    // For "-ab  " the parts become "-", "ab" and two visible spaces, the last part marked.
    std::size_t spaces = 0;
    while (spaces < body.size() && body[body.size() - 1 - spaces] == ' ') ++spaces;
    body.remove_suffix(spaces);
    shown_line.parts.push_back({line.substr(0, 1), false});
    // A line of spaces alone gets no body part, so its second part is the marked one; body_of
    // below tells the cases apart by that.
    if (!body.empty()) shown_line.parts.push_back({body, false});
    if (spaces > 0) {
      std::string dots;
      for (std::size_t i = 0; i < spaces; ++i) dots += kVisibleSpace;
      shown_line.parts.push_back({diff.owned_.emplace_back(std::move(dots)), true});
    }
    diff.lines.push_back(std::move(shown_line));
  }

  // A run of removed lines followed by a run of added ones: the first of
  // each are paired, then the second, and so on; a pair's body is marked.
  std::vector<ShownLine>& lines = diff.lines;
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].tone != Tone::Removed) {
      ++i;
      continue;
    }
    std::vector<std::size_t> removed, added;
    std::size_t j = i;
    // Notes that begin with a backslash may stand inside a run without ending it; any other header
    // stops it, and then the loop for added lines stops at once too.
    for (; j < lines.size() && (lines[j].tone == Tone::Removed || lines[j].tone == Tone::Header); ++j) {
      if (lines[j].tone == Tone::Removed) removed.push_back(j);
      if (lines[j].tone == Tone::Header && !lines[j].parts.front().text.starts_with('\\')) break;
    }
    for (; j < lines.size() && (lines[j].tone == Tone::Added || lines[j].tone == Tone::Header); ++j) {
      if (lines[j].tone == Tone::Added) added.push_back(j);
      if (lines[j].tone == Tone::Header && !lines[j].parts.front().text.starts_with('\\')) break;
    }
    // With two removed and three added lines, two pairs are compared and the third added line
    // keeps its plain body.
    for (std::size_t k = 0; k < removed.size() && k < added.size(); ++k) {
      ShownLine& minus = lines[removed[k]];
      ShownLine& plus = lines[added[k]];
      // A body is the part after the mark, if there is one unmarked.
      auto body_of = [](const ShownLine& line) {
        // A line without a body is compared as empty text, which leaves the other line of the pair
        // unmarked.
        return line.parts.size() > 1 && !line.parts[1].marked ? line.parts[1].text : std::string_view();
      };
      LinePairMarks marks = mark_line_changes(body_of(minus), body_of(plus));
      auto rebuild = [](ShownLine& line, std::vector<LinePart> body) {
        std::vector<LinePart> parts{line.parts.front()};
        parts.insert(parts.end(), body.begin(), body.end());
        // Of the old parts after the mark, only the visible trailing spaces are carried over; the
        // old body is dropped because the new parts replace it.
        for (std::size_t p = 1; p < line.parts.size(); ++p) {
          if (line.parts[p].marked) parts.push_back(line.parts[p]);
        }
        line.parts = std::move(parts);
      };
      rebuild(minus, std::move(marks.removed));
      rebuild(plus, std::move(marks.added));
    }
    // Resumes after both runs, so no line is paired twice.
    i = j > i ? j : i + 1;
  }
  return diff;
}

std::string plain_text(const std::vector<ShownLine>& lines) {
  std::string text;
  for (const ShownLine& line : lines) {
    // Tones and marks are lost here, but trailing spaces stay visible because their parts already
    // hold the replacement characters.
    for (const LinePart& part : line.parts) text += part.text;
    text += '\n';
  }
  return text;
}

}  // namespace runner::review
