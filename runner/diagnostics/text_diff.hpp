#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runner {

// Lines of unchanged context around each change of a line diff.
inline constexpr std::size_t kDiffContextLines = 3;
// Lines of a difference shown before the rest is only counted.
inline constexpr std::size_t kDiffLineLimit = 200;
// Bytes of one line shown before the rest of the line is only counted.
inline constexpr std::size_t kDiffLineByteLimit = 1000;

// Whether `bytes` is compared as text: well-formed UTF-8 without NUL bytes.
bool counts_as_text(std::string_view bytes);

// The unified line diff that turns `expected` into `actual`: hunks headed
// "@@ -a,b +c,d @@" with kDiffContextLines of context, "-" lines from
// `expected`, "+" lines from `actual`, " " lines shared. Each line is shown
// without its line feed and escaped as checks show texts (a backslash as \\,
// a tab as \t, a carriage return as \r, other control bytes and ill-formed
// UTF-8 as \xHH); past kDiffLineByteLimit bytes the rest of a line is
// counted, "… (N more bytes)". A last line without a line feed is followed
// by the line "\ No newline at end of file". At most
// kDiffLineLimit lines, then "… (N more diff lines)". Every line ends with a
// line feed; the text is empty when the two are equal. The cost stays bounded
// on large inputs (past a budget of work the rest of a change is shown as
// removed and added whole, which is correct though not the shortest) and the
// stack depth does not grow with the input.
std::string line_diff(std::string_view expected, std::string_view actual);

// Where two byte sequences part: both sizes, the first differing offset and
// up to 16 bytes of each side around it in hex. Every line ends with a line
// feed; the text is empty when the two are equal.
std::string byte_difference(std::string_view expected, std::string_view actual);

// line_diff when both sides count as text, else byte_difference.
std::string difference(std::string_view expected, std::string_view actual);

}  // namespace runner
