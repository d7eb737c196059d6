#include "runner/golden/normalisers.hpp"

#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "runner/golden/pattern.hpp"

namespace runner::golden {

namespace {

// A piece of a replacement: literal text, a group's text, or the text before
// or after the match.
struct Piece {
  enum class Kind { Text, Group, Before, After };
  Kind kind = Kind::Text;
  std::string text;
  std::size_t group = 0;
};

// The pieces of `replacement`: $$ is a dollar, $& the match, $` and $' the
// text before and after it, $n and $nn the group of that number (nothing for
// a group the pattern does not have); any other $ is itself.
std::vector<Piece> replacement_pieces(std::string_view replacement, std::size_t groups) {
  std::vector<Piece> pieces;
  const auto text = [&](std::string_view bytes) {
    if (pieces.empty() || pieces.back().kind != Piece::Kind::Text) pieces.push_back({});
    pieces.back().text += bytes;
  };
  const auto is_digit = [](char c) {
    return c >= '0' && c <= '9';
  };
  std::size_t at = 0;
  while (at < replacement.size()) {
    const char c = replacement[at++];
    if (c != '$' || at == replacement.size()) {
      text(std::string_view(&c, 1));
      continue;
    }
    const char next = replacement[at];
    if (next == '$') {
      text("$");
      ++at;
    } else if (next == '&') {
      pieces.push_back({Piece::Kind::Group, {}, 0});
      ++at;
    } else if (next == '`' || next == '\'') {
      pieces.push_back({next == '`' ? Piece::Kind::Before : Piece::Kind::After, {}, 0});
      ++at;
    } else if (is_digit(next)) {
      std::size_t group = static_cast<std::size_t>(next - '0');
      ++at;
      if (at < replacement.size() && is_digit(replacement[at])) group = group * 10 + (replacement[at++] - '0');
      if (group < groups) pieces.push_back({Piece::Kind::Group, {}, group});
    } else {
      text("$");
    }
  }
  return pieces;
}

// A compiled pattern and its replacement, shared by the copies of one
// normaliser.
struct PatternReplacement {
  PatternProgram program;
  std::vector<Piece> pieces;

  // Appends `line` with each match replaced, finding matches as an iteration
  // over the line does: after an empty match a non-empty one at the same
  // place is tried, else the search goes on one byte further.
  void replace_line(PatternSearch& search, std::string_view line, std::string& out) const {
    std::vector<std::size_t> captures;
    std::size_t from = 0, copied = 0;
    bool after_empty = false;
    for (;;) {
      if (!search.find(line, from, after_empty, after_empty, captures)) {
        if (!after_empty || from >= line.size()) break;
        after_empty = false;
        ++from;
        continue;
      }
      out.append(line, copied, captures[0] - copied);
      for (const Piece& piece : pieces) append(piece, line, captures, copied, out);
      copied = from = captures[1];
      after_empty = captures[0] == captures[1];
    }
    out.append(line, copied);
  }

  static void append(const Piece& piece, std::string_view line, const std::vector<std::size_t>& captures,
                     std::size_t copied, std::string& out) {
    switch (piece.kind) {
      case Piece::Kind::Text: out += piece.text; return;
      case Piece::Kind::Group:
        if (captures[2 * piece.group] != std::string_view::npos &&
            captures[2 * piece.group + 1] != std::string_view::npos) {
          out.append(line, captures[2 * piece.group], captures[2 * piece.group + 1] - captures[2 * piece.group]);
        }
        return;
      case Piece::Kind::Before: out.append(line, copied, captures[0] - copied); return;
      case Piece::Kind::After: out.append(line, captures[1]); return;
    }
  }
};

}  // namespace

Normaliser literal_normaliser(std::string literal, std::string replacement) {
  return [literal = std::move(literal), replacement = std::move(replacement)](std::string_view value) {
    if (literal.empty()) return std::string(value);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = value.find(literal); at != std::string_view::npos; at = value.find(literal, from)) {
      result.append(value, from, at - from);
      result += replacement;
      from = at + literal.size();
    }
    result.append(value, from);
    return result;
  };
}

Normaliser folder_normaliser(const std::filesystem::path& path, std::string replacement) {
  std::string written = path.native();
  while (written.size() > 1 && written.back() == '/') written.pop_back();
  std::error_code error;
  std::string resolved = std::filesystem::canonical(path, error).native();
  if (error || resolved == written) return literal_normaliser(std::move(written), std::move(replacement));
  if (resolved.size() > written.size()) std::swap(resolved, written);
  return [first = literal_normaliser(std::move(written), replacement),
          second = literal_normaliser(std::move(resolved), replacement)](std::string_view value) {
    return second(first(value));
  };
}

Normaliser pattern_normaliser(const std::string& pattern, std::string_view replacement) {
  auto compiled = std::make_shared<PatternReplacement>();
  compiled->program = compile_pattern(pattern);
  compiled->pieces = replacement_pieces(replacement, compiled->program.groups);
  return [compiled = std::shared_ptr<const PatternReplacement>(std::move(compiled))](std::string_view value) {
    PatternSearch search(compiled->program);
    std::string result;
    result.reserve(value.size());
    std::size_t start = 0;
    while (start < value.size()) {
      std::size_t end = value.find('\n', start);
      const bool has_feed = end != std::string_view::npos;
      if (!has_feed) end = value.size();
      compiled->replace_line(search, value.substr(start, end - start), result);
      if (has_feed) result += '\n';
      start = end + 1;
    }
    return result;
  };
}

}  // namespace runner::golden
