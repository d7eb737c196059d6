#pragma once

#include <string>
#include <string_view>

namespace runner {

// Appends `bytes` so that every byte can be seen on a terminal: backslash,
// `quote` (when not NUL), line feed, carriage return and tab as \\, \", \n,
// \r, \t; other control characters and each byte of ill-formed UTF-8 as
// \xHH; all else as it is. Checks show texts and diffs show lines this way.
void append_escaped(std::string& out, std::string_view bytes, char quote);

}  // namespace runner
