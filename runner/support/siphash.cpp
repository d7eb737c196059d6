/*
 * Computes SipHash over a byte span. The key seeds four 64-bit words, the input is absorbed eight
 * bytes at a time as little-endian numbers, and extra rounds mix the state before it is folded
 * into one result.
 */
#include "runner/support/siphash.hpp"

#include <bit>
#include <cstddef>

namespace runner {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  // The word enters v3 before the rounds and v0 after them; both halves are part of the algorithm,
  // and changing their order changes every hash.
  void absorb(std::uint64_t word, int rounds) {
    v3 ^= word;
    for (int r = 0; r < rounds; ++r) round();
    v0 ^= word;
  }
};

// Up to eight bytes as a little-endian number.
std::uint64_t load_le(std::span<const unsigned char> bytes) {
  std::uint64_t word = 0;
  // The cast comes before the shift because a promoted int can't be shifted by 32 or more. Bytes
  // 01 02 give 0x0201.
  for (std::size_t i = 0; i < bytes.size(); ++i) word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return word;
}

}  // namespace

std::uint64_t siphash(int compression_rounds, int finalization_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const unsigned char> bytes) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  // For 20 bytes this is 16: two words are absorbed in the loop and four bytes remain for the last
  // word.
  const std::size_t full = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < full; at += 8) s.absorb(load_le(bytes.subspan(at, 8)), compression_rounds);
  // The last word holds the remaining bytes and, in its top byte, the length.
  std::uint64_t last = load_le(bytes.subspan(full)) | (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56);
  s.absorb(last, compression_rounds);
  s.v2 ^= 0xff;
  for (int r = 0; r < finalization_rounds; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t siphash13(std::span<const unsigned char> bytes) { return siphash(1, 3, 0, 0, bytes); }

}  // namespace runner
