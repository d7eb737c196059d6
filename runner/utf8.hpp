#pragma once

#include <string>
#include <string_view>

namespace runner {

// U+FFFD, the replacement character, encoded in UTF-8.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with each maximal ill-formed subsequence replaced
// by one U+FFFD, as the Unicode standard recommends; valid input is returned
// unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace runner
