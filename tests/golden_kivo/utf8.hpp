#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace golden {

// One step through UTF-8 bytes: a well-formed character (shortest form, no
// surrogate, at most U+10FFFF) and its code point, or a maximal ill-formed
// subsequence, the unit that lossy decoding replaces by one U+FFFD.
struct Utf8Step {
  bool valid = false;
  char32_t code_point = 0;  // 0 when not valid
  std::size_t length = 1;   // bytes taken, at least 1
};

// The step at `pos` of `bytes` (pos < bytes.size()).
Utf8Step utf8_step(std::string_view bytes, std::size_t pos);

// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with each maximal ill-formed subsequence replaced
// by one U+FFFD; valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace golden
