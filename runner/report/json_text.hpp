#pragma once

#include <string>
#include <string_view>

namespace runner {

// Appends `text` escaped for a JSON string: each maximal ill-formed UTF-8
// subsequence becomes U+FFFD; then the double quote, the backslash, the
// control bytes and 0x7F become backslash forms (\b \t \n \f \r or \u00xx);
// every other byte, multi-byte characters included, is copied. Valid UTF-8
// is thus changed only in bytes below 0x80.
void append_json_text(std::string& out, std::string_view text);

// `text` escaped as append_json_text does it, without the surrounding quotes.
std::string escape_json_text(std::string_view text);

}  // namespace runner
