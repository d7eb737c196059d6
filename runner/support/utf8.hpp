#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runner {

// U+FFFD, which stands in for each ill-formed part of decoded bytes.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// One step through UTF-8 bytes: either a well-formed character (shortest
// form, no surrogate, at most U+10FFFF) and its code point, or a maximal
// ill-formed subsequence, the unit that decoding replaces by one U+FFFD.
struct Utf8Step {
  bool valid = false;
  char32_t code_point = 0;  // 0 when not valid
  std::size_t length = 1;   // bytes taken, at least 1
};

// The step at `pos` of `bytes` (pos < bytes.size()). Every way of reading
// UTF-8 in the runner goes through it, so that all agree on where a
// character starts and ends.
Utf8Step utf8_step(std::string_view bytes, std::size_t pos);

// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with each maximal ill-formed subsequence replaced
// by one U+FFFD, as the Unicode standard recommends; valid input is returned
// unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

// The same text as decode_utf8_lossy, without a copy when it can: `bytes`
// itself when it is valid UTF-8, else the decoded text, kept in `storage`.
std::string_view as_utf8_text(std::string_view bytes, std::string& storage);

}  // namespace runner
