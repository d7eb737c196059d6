#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace runner::golden {

// Where a check's literal argument lies in its source text: the bytes
// [begin, end) hold one string literal or several adjacent ones (with what
// lies between them), and `value` is the text they compile to. When the
// literal cannot be found, `error` says why and the rest is unset.
struct LiteralSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string value = {};
  std::string error = {};
};

// The second argument of the call at `line` and `column` (1-based; the
// column counts bytes, a tab as one) of `source`. The column may point at
// the call's opening parenthesis or at the name before it. The first
// argument is skipped with its brackets balanced and its literals and
// comments stepped over; the second must consist of ordinary or raw string
// literals without an encoding prefix, and be followed by `,` or `)`.
LiteralSpan find_call_literal(std::string_view source, std::uint32_t line, std::uint32_t column);

// A C++ string literal that compiles to exactly `value`: a raw string
// R"(...)" when the value is well-formed UTF-8 without control bytes other
// than line feeds and tabs, with the first delimiter of "", "x", "x1",
// "x2", ... whose closing sequence does not occur in the value; else an
// ordinary literal with escapes (\\ \" \n \t \r, and other control bytes,
// and every byte of ill-formed UTF-8 above 0x7F, as three octal digits).
// Carriage returns are never put in a raw string, where compilers would
// read a CR LF pair as a line feed.
std::string literal_for(std::string_view value);

}  // namespace runner::golden
