/*
 * Validates and repairs UTF-8 by walking the bytes one sequence at a time. sequence_length judges
 * the bytes at one position; is_valid_utf8 stops at the first ill-formed ones, while
 * decode_utf8_lossy writes kReplacement for them and goes on.
 */
#include "runner/utf8.hpp"

#include <cstddef>

namespace runner {

namespace {

// Length of the well-formed sequence at `pos`, or 0 when the bytes there are
// ill-formed; `*maximal` then receives the length of the maximal ill-formed
// subsequence (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t* maximal) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // A narrower second byte shuts out overlong forms here and, on the next line, surrogates: ED
    // A0 80 would encode U+D800.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    *maximal = 1;
    return 0;
  }
  // i counts the bytes accepted so far, the lead included: F0 9F 90 78 breaks at i = 3, so three
  // bytes are ill-formed and 78 is read afresh.
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) break;
    const unsigned char b = byte(pos + i);
    const unsigned char low = i == 1 ? lo : 0x80;
    const unsigned char high = i == 1 ? hi : 0xBF;
    if (b < low || b > high) break;
  }
  if (i > need) return need + 1;
  *maximal = i;
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t maximal = 0;
    std::size_t length = sequence_length(bytes, pos, &maximal);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  // Only a first guess: a lone bad byte grows into a three-byte replacement.
  text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t maximal = 0;
    std::size_t length = sequence_length(bytes, pos, &maximal);
    if (length == 0) {
      text += kReplacement;
      pos += maximal;
    } else {
      text.append(bytes, pos, length);
      pos += length;
    }
  }
  return text;
}

}  // namespace runner
