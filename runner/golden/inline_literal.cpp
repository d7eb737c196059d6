/*
 * Finds the string literal that is the second argument of a call in C++ source text, and writes a
 * literal for a new value. The search turns a line and column into an offset, walks to the opening
 * parenthesis, skips the first argument and reads one or more adjacent literals into a single
 * span. The readers of literals and escapes take a position and return the one after what they
 * read, or kNone with a reason that ends up in the refusal. Writing prefers a raw string and falls
 * back to an escaped one.
 */
#include "runner/golden/inline_literal.hpp"

#include <algorithm>

#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

constexpr std::size_t kNone = std::string_view::npos;
// The longest delimiter a raw string may have.
constexpr std::size_t kMostDelimiterBytes = 16;
// Delimiters tried after "" and "x": "x1" up to this.
constexpr int kMostNumberedDelimiters = 9999;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Bytes from 0x80 up count, so a name with non-ASCII letters stays in one piece. The cast matters
// where char is signed and such bytes would be negative.
bool is_identifier_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_' ||
         byte >= 0x80;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A backslash that ends its line (a line splice) at `pos`: the bytes it
// takes, or 0.
std::size_t splice_at(std::string_view s, std::size_t pos) {
  if (s[pos] != '\\' || pos + 1 >= s.size()) return 0;
  if (s[pos + 1] == '\n') return 2;
  if (s[pos + 1] == '\r' && pos + 2 < s.size() && s[pos + 2] == '\n') return 3;
  return 0;
}

// `pos` past blanks, comments and line splices; kNone inside a comment that
// does not end.
std::size_t skip_space(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    if (is_blank(s[pos])) {
      ++pos;
    } else if (const std::size_t splice = splice_at(s, pos)) {
      pos += splice;
    } else if (s.substr(pos, 2) == "//") {
      pos = s.find('\n', pos);
      // A line comment may end with the text, unlike a block comment, which has to be closed.
      if (pos == kNone) return s.size();
    } else if (s.substr(pos, 2) == "/*") {
      const std::size_t close = s.find("*/", pos + 2);
      if (close == kNone) return kNone;
      pos = close + 2;
    } else {
      break;
    }
  }
  return pos;
}

// Writes one to four bytes by the size of the code point: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29,
// which is C3 A9. There is no check here; read_escape rules out surrogates and values above
// 0x10FFFF before it calls.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// One escape sequence at `pos` (just past its backslash) of a literal:
// appends what it stands for to `out` and returns the position after it,
// or kNone with `error` set.
std::size_t read_escape(std::string_view s, std::size_t pos, std::string& out, std::string& error) {
  // The caller makes sure that a character follows the backslash, so this read is in range.
  const char c = s[pos];
  switch (c) {
    case '\'':
    case '"':
    case '?':
    case '\\': out += c; return pos + 1;
    case 'a': out += '\a'; return pos + 1;
    case 'b': out += '\b'; return pos + 1;
    case 'f': out += '\f'; return pos + 1;
    case 'n': out += '\n'; return pos + 1;
    case 'r': out += '\r'; return pos + 1;
    case 't': out += '\t'; return pos + 1;
    case 'v': out += '\v'; return pos + 1;
    default: break;
  }
  if (c >= '0' && c <= '7') {
    unsigned value = 0;
    std::size_t digits = 0;
    // Stops after three digits even if more follow: \1234 is the byte 0123 (the letter S) and then
    // the character 4. Three digits reach at most 0777, so the range test can wait until after the
    // loop.
    while (digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7') {
      value = value * 8 + static_cast<unsigned>(s[pos] - '0');
      ++pos;
      ++digits;
    }
    if (value > 0xFF) {
      error = "an octal escape is out of range";
      return kNone;
    }
    out += static_cast<char>(value);
    return pos;
  }
  if (c == 'x') {
    unsigned value = 0;
    std::size_t digits = 0;
    for (++pos; pos < s.size() && hex_digit_value(s[pos]) >= 0; ++pos, ++digits) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(s[pos]));
      // A hexadecimal escape may have any number of digits. Leaving as soon as the value passes
      // 0xFF keeps it from overflowing, while leading zeros do no harm.
      if (value > 0xFF) break;
    }
    if (digits == 0 || value > 0xFF) {
      error = "a hexadecimal escape is empty or out of range";
      return kNone;
    }
    out += static_cast<char>(value);
    return pos;
  }
  if (c == 'u' || c == 'U') {
    const std::size_t digits = c == 'u' ? 4 : 8;
    char32_t value = 0;
    // `pos` is still at the u or U, so the digits are at pos + 1 to pos + digits.
    for (std::size_t i = 1; i <= digits; ++i) {
      if (pos + i >= s.size() || hex_digit_value(s[pos + i]) < 0) {
        error = "a universal character name is incomplete";
        return kNone;
      }
      value = value * 16 + static_cast<char32_t>(hex_digit_value(s[pos + i]));
    }
    // Eight hexadecimal digits just fill 32 bits, so the value cannot have wrapped before this
    // test.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      error = "a universal character name is no character";
      return kNone;
    }
    append_utf8(out, value);
    return pos + 1 + digits;
  }
  error = std::string("the escape \\") + c + " is not understood";
  return kNone;
}

// The quoted literal whose opening `quote` is at `pos`: the position after
// its closing quote, or kNone with `error` set. Appends its value to `out`.
std::size_t read_quoted(std::string_view s, std::size_t pos, char quote, std::string& out, std::string& error) {
  for (++pos; pos < s.size();) {
    const char c = s[pos];
    if (c == quote) return pos + 1;
    // A line feed with no backslash before it means that the literal was not closed on its line.
    if (c == '\n') break;
    if (c != '\\') {
      out += c;
      ++pos;
    } else if (const std::size_t splice = splice_at(s, pos)) {
      // A splice adds nothing to the value. It has to be tested before read_escape, which would
      // refuse a backslash followed by a line end.
      pos += splice;
    } else if (pos + 1 >= s.size()) {
      break;
    } else if ((pos = read_escape(s, pos + 1, out, error)) == kNone) {
      return kNone;
    }
  }
  error = "a literal does not end on its line";
  return kNone;
}

// The raw string whose opening quote is at `pos`: the position after it, or
// kNone with `error` set. Appends its value to `out`, each CR LF pair of the
// source read as a line feed, as compilers read line ends.
std::size_t read_raw(std::string_view s, std::size_t pos, std::string& out, std::string& error) {
  const std::size_t open = s.find('(', pos + 1);
  // Without a "(" the delimiter is left empty, passes the loop below and is refused by the test of
  // `open` after it.
  const std::string_view delimiter = open == kNone ? std::string_view() : s.substr(pos + 1, open - pos - 1);
  for (const char c : delimiter) {
    if (is_blank(c) || c == ')' || c == '\\' || c == '"') {
      error = "a raw string's delimiter is malformed";
      return kNone;
    }
  }
  if (open == kNone || delimiter.size() > kMostDelimiterBytes) {
    error = "a raw string's delimiter is malformed";
    return kNone;
  }
  // Only the full closing sequence ends the string: in R"x(a)"b)x" the first )" is content, and
  // the value is a)"b.
  const std::string closing = ")" + std::string(delimiter) + "\"";
  const std::size_t close = s.find(closing, open + 1);
  if (close == kNone) {
    error = "a raw string does not end";
    return kNone;
  }
  const std::string_view content = s.substr(open + 1, close - open - 1);
  for (std::size_t i = 0; i < content.size(); ++i) {
    // Only a CR directly before a line feed is dropped; a lone one stays in the value.
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
    out += content[i];
  }
  return close + closing.size();
}

// The kind of string literal that starts at `pos`, and where its opening
// quote is.
struct LiteralStart {
  // Character and prefixed literals have kinds of their own because the first argument may hold
  // them and they must be stepped over whole, although neither is accepted as the second argument.
  enum class Kind { None, Plain, Raw, Prefixed, PrefixedRaw, Character } kind = Kind::None;
  std::size_t quote = 0;
};

LiteralStart literal_at(std::string_view s, std::size_t pos) {
  // `pos` has to be at the start of a word. From the middle of a name, its last letters could pass
  // for a prefix such as R or L.
  std::size_t end = pos;
  while (end < s.size() && is_identifier_byte(s[end])) ++end;
  if (end >= s.size() || (s[end] != '"' && s[end] != '\'')) return {};
  const std::string_view prefix = s.substr(pos, end - pos);
  using Kind = LiteralStart::Kind;
  const bool encoding = prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L";
  // A quote after some other word is not taken for a literal.
  if (s[end] == '\'') return {prefix.empty() || encoding ? Kind::Character : Kind::None, end};
  if (prefix.empty()) return {Kind::Plain, end};
  if (prefix == "R") return {Kind::Raw, end};
  if (encoding) return {Kind::Prefixed, end};
  if (prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR") return {Kind::PrefixedRaw, end};
  return {};
}

// Reads the literal `start` found; see read_quoted.
std::size_t read_literal(std::string_view s, const LiteralStart& start, std::string& out, std::string& error) {
  using Kind = LiteralStart::Kind;
  if (start.kind == Kind::Raw || start.kind == Kind::PrefixedRaw) return read_raw(s, start.quote, out, error);
  return read_quoted(s, start.quote, start.kind == Kind::Character ? '\'' : '"', out, error);
}

// The offset where line `line` (1-based) starts, or kNone.
std::size_t line_start(std::string_view s, std::uint32_t line) {
  if (line == 0) return kNone;
  std::size_t pos = 0;
  for (std::uint32_t at = 1; at < line; ++at) {
    pos = s.find('\n', pos);
    if (pos == kNone) return kNone;
    ++pos;
  }
  return pos;
}

LiteralSpan refused(std::string reason) {
  LiteralSpan span;
  span.error = std::move(reason);
  return span;
}

// The position just past the first argument of the call whose argument list
// starts at `pos` and the comma after it, or kNone with `error` set.
std::size_t skip_first_argument(std::string_view s, std::size_t pos, std::string& error) {
  // Counts open brackets of all three kinds together, so that a comma or ")" ends the argument
  // only outside them. In check(f(a, ","), "x") the first comma is at depth 1, the second is
  // skipped inside its literal, and the third ends the argument.
  int depth = 0;
  while (true) {
    pos = skip_space(s, pos);
    if (pos == kNone || pos >= s.size()) {
      error = "the call's argument list does not end";
      return kNone;
    }
    const char c = s[pos];
    if (depth == 0 && c == ',') return pos + 1;
    if (depth == 0 && c == ')') {
      error = "the call has no second argument";
      return kNone;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
      ++pos;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
      ++pos;
    } else if (const LiteralStart start = literal_at(s, pos); start.kind != LiteralStart::Kind::None) {
      // Literals are tried before numbers and names, since the prefix of R"(,)" would otherwise be
      // read as a name. Only the position after the literal is wanted, not its value.
      std::string ignored;
      if ((pos = read_literal(s, start, ignored, error)) == kNone) return kNone;
    } else if (is_decimal_digit(c) || (c == '.' && pos + 1 < s.size() && is_decimal_digit(s[pos + 1]))) {
      // A number, digit separators and exponent signs included.
      for (++pos; pos < s.size(); ++pos) {
        // The quote in 1'000 has to be taken as part of the number, or it would be read as the
        // start of a character literal.
        const char d = s[pos];
        const char before = s[pos - 1];
        const bool sign = (d == '+' || d == '-') && (before == 'e' || before == 'E' || before == 'p' || before == 'P');
        if (!is_identifier_byte(d) && d != '.' && d != '\'' && !sign) break;
      }
    } else if (is_identifier_byte(c)) {
      while (pos < s.size() && is_identifier_byte(s[pos])) ++pos;
    } else {
      ++pos;
    }
  }
}

}  // namespace

LiteralSpan find_call_literal(std::string_view source, std::uint32_t line, std::uint32_t column) {
  const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
  const std::size_t start = line_start(source, line);
  if (start == kNone) return refused("the file has no line " + std::to_string(line));
  // On a last line without a line feed, find gives npos and min turns that into the end of the
  // text.
  const std::size_t line_end = std::min(source.find('\n', start), source.size());
  // Zero is tested first because column - 1 would wrap. The column counts bytes from 1 and may be
  // one past the last: a line of 5 bytes accepts 1 to 6.
  if (column == 0 || column - 1 > line_end - start) return refused("the file has no " + where);
  // To the opening parenthesis, past the called name.
  std::size_t pos = start + column - 1;
  // Steps over a name with its qualifiers, such as a::b, a.b or a->b. Blanks include line feeds,
  // so the parenthesis may be on a later line; any other character ends the walk and the call is
  // refused.
  while (pos < source.size() && source[pos] != '(') {
    const char c = source[pos];
    if (!is_identifier_byte(c) && !is_blank(c) && c != ':' && c != '.' && c != '-' && c != '>') break;
    ++pos;
  }
  if (pos >= source.size() || source[pos] != '(') return refused("there is no call at " + where);
  std::string error;
  pos = skip_first_argument(source, pos + 1, error);
  if (pos == kNone) return refused(error + " (the call at " + where + ")");

  const std::string not_literal = "the second argument of the call at " + where + " is not a string literal";
  LiteralSpan span;
  pos = skip_space(source, pos);
  // Blanks and comments before the literal stay outside the span.
  span.begin = pos;
  // One literal, or several adjacent ones.
  while (pos != kNone && pos < source.size()) {
    const LiteralStart literal = literal_at(source, pos);
    using Kind = LiteralStart::Kind;
    if (literal.kind == Kind::None || literal.kind == Kind::Character) break;
    // literal_for writes no prefix, so replacing a prefixed literal would change its type.
    if (literal.kind != Kind::Plain && literal.kind != Kind::Raw) {
      return refused(not_literal + " without an encoding prefix");
    }
    if ((pos = read_literal(source, literal, span.value, error)) == kNone) {
      return refused(error + " (the call at " + where + ")");
    }
    // Set before the blanks are skipped, so the span ends right at the last literal. What lies
    // between adjacent literals is inside the span, comments included.
    span.end = pos;
    pos = skip_space(source, pos);
  }
  // `end` is still 0 when no literal was read. The character after the last one must close the
  // argument, so "a" + b and a literal with a suffix, as in "a"sv, are refused instead of being
  // replaced in part.
  if (span.end == 0 || pos == kNone || pos >= source.size() || (source[pos] != ',' && source[pos] != ')')) {
    return refused(not_literal);
  }
  return span;
}

namespace {

// Whether a raw string may hold `value` as it is.
bool fits_raw_string(std::string_view value) {
  if (!is_valid_utf8(value)) return false;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // A carriage return is refused too: read_raw drops one before a line feed, so such a value
    // would not read back the same.
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) return false;
  }
  return true;
}

std::string escaped_literal(std::string_view value) {
  // Judged once for the whole value: a single ill-formed byte makes the loop escape each byte from
  // 0x80 up, those of well-formed characters included.
  const bool utf8 = is_valid_utf8(value);
  std::string out = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // `continue` goes on to the next character of the value, so only characters without a short
    // escape reach the code after the switch.
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\n': out += "\\n"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) {
      // Three digits, so that a digit after it is never taken into it.
      out += '\\';
      // Two bits and then twice three bits: 0x7F gives 1, 7 and 7, written \177, and 0x01 gives
      // \001.
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string literal_for(std::string_view value) {
  if (fits_raw_string(value)) {
    // Tries the delimiters "", "x", "x1" and so on until the closing sequence does not occur in
    // the value. A value that holds )" is written as R"x(...)x", and one that also holds )x" takes
    // x1. The longest, x9999, is well within the 16 bytes allowed.
    for (int number = -1; number <= kMostNumberedDelimiters; ++number) {
      const std::string delimiter = number < 0 ? "" : number == 0 ? "x" : "x" + std::to_string(number);
      if (value.find(")" + delimiter + "\"") == kNone) {
        return "R\"" + delimiter + "(" + std::string(value) + ")" + delimiter + "\"";
      }
    }
  }
  // Reached when the value holds bytes a raw string may not carry, or when each delimiter tried
  // occurs in it.
  return escaped_literal(value);
}

}  // namespace runner::golden
