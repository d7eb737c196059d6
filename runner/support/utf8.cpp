/*
 * Decodes and validates UTF-8 on top of a single stepping function. utf8_step classifies the bytes
 * at one position and says how many they span; the validator stops at the first bad step, while
 * the lossy decoder copies good steps and writes a replacement for bad ones. Since a step takes at
 * least one byte, both loops terminate.
 */
#include "runner/support/utf8.hpp"

namespace runner {

Utf8Step utf8_step(std::string_view bytes, std::size_t pos) {
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {true, lead, 1};
  std::size_t need = 0;
  char32_t code_point = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // C0 and C1 are left out because they could only encode values below 0x80, which have a one-byte
  // form.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {false, 0, 1};
  }
  // The bounds of the second byte rule out overlong forms, surrogates and
  // code points above U+10FFFF; the later bytes are plain continuations.
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= bytes.size()) break;
    const unsigned char b = byte(pos + i);
    const unsigned char low = i == 1 ? lo : 0x80;
    const unsigned char high = i == 1 ? hi : 0xBF;
    if (b < low || b > high) break;
    // Each continuation adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (b & 0x3F);
  }
  if (i > need) return {true, code_point, need + 1};
  // `i` counts the lead and the continuations accepted so far, not the byte that failed, which
  // starts the next step. F0 9F 90 followed by "x" gives length 3, and the "x" survives.
  return {false, 0, i};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Step step = utf8_step(bytes, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Step step = utf8_step(bytes, pos);
    if (step.valid) {
      text.append(bytes, pos, step.length);
    } else {
      text += kReplacementCharacter;
    }
    pos += step.length;
  }
  return text;
}

// The view points into the caller's bytes or into `storage`, so it holds only while that one lives
// unchanged. Valid input leaves `storage` untouched.
std::string_view as_utf8_text(std::string_view bytes, std::string& storage) {
  if (is_valid_utf8(bytes)) return bytes;
  storage = decode_utf8_lossy(bytes);
  return storage;
}

}  // namespace runner
