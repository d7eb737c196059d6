#pragma once

// UTF-8 read straight from the standard's definitions, for the fuzz targets
// to hold the product's decoders against: a well-formed sequence is the
// shortest encoding of a code point outside the surrogates and up to
// U+10FFFF; an ill-formed part is replaced by one U+FFFD per maximal
// subpart (the longest start of some well-formed sequence, at least a byte).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

// One step through the bytes: a character with its code point, or an
// ill-formed maximal subpart; `length` bytes either way.
struct Utf8Step {
  bool valid = false;
  char32_t code_point = 0;
  std::size_t length = 1;
};

// Whether `code_point` may be encoded in `length` bytes: the shortest form,
// not a surrogate, not above U+10FFFF.
inline bool encodable(char32_t code_point, std::size_t length) {
  switch (length) {
    case 1: return code_point < 0x80;
    case 2: return code_point >= 0x80 && code_point < 0x800;
    case 3: return code_point >= 0x800 && code_point < 0x10000 && (code_point < 0xD800 || code_point > 0xDFFF);
    default: return code_point >= 0x10000 && code_point <= 0x10FFFF;
  }
}

inline Utf8Step utf8_step(std::string_view bytes, std::size_t pos) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(bytes[pos + i]);
  };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t bits = 0;
  if (lead < 0x80) return {true, lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2, bits = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, bits = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, bits = lead & 0x07;
  } else {
    return {false, 0, 1};
  }
  // The first k bytes start a well-formed sequence when they are a lead and
  // continuations and some completion encodes an allowed code point: the
  // completions span [low, high], which must meet the allowed range.
  std::size_t prefix = 0;
  for (std::size_t k = 1; k <= length && pos + k <= bytes.size(); ++k) {
    if (k > 1) {
      if ((byte(k - 1) & 0xC0) != 0x80) break;
      bits = (bits << 6) | (byte(k - 1) & 0x3F);
    }
    const std::size_t missing = 6 * (length - k);
    const char32_t low = bits << missing;
    const char32_t high = low | ((char32_t{1} << missing) - 1);
    bool meets = false;
    for (char32_t probe : {low, high, char32_t{0x80}, char32_t{0x800}, char32_t{0xD7FF}, char32_t{0xE000},
                           char32_t{0x10000}, char32_t{0x10FFFF}}) {
      if (probe >= low && probe <= high && encodable(probe, length)) meets = true;
    }
    if (!meets) break;
    prefix = k;
  }
  if (prefix == length) return {true, bits, length};
  return {false, 0, prefix == 0 ? 1 : prefix};
}

// The code points of `bytes`, or nothing when they are not well-formed.
inline std::optional<std::u32string> code_points(std::string_view bytes) {
  std::u32string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Step step = utf8_step(bytes, pos);
    if (!step.valid) return std::nullopt;
    out += step.code_point;
    pos += step.length;
  }
  return out;
}

inline std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// `bytes` with each maximal subpart replaced by U+FFFD.
inline std::string replace_ill_formed(std::string_view bytes) {
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Step step = utf8_step(bytes, pos);
    out += step.valid ? std::string(bytes.substr(pos, step.length)) : encode_utf8(0xFFFD);
    pos += step.length;
  }
  return out;
}

}  // namespace fuzz
