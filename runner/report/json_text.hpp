#pragma once

#include <string>
#include <string_view>

namespace runner {

// Appends `text` escaped for a JSON string: the double quote, the backslash,
// the control bytes and 0x7F become backslash forms (\b \t \n \f \r or
// \u00xx); every other byte, multi-byte characters included, is copied.
void append_json_text(std::string& out, std::string_view text);

// `text` escaped as append_json_text does it, without the surrounding quotes.
std::string escape_json_text(std::string_view text);

}  // namespace runner
