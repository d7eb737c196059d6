#pragma once

#include <cstdint>
#include <span>

namespace runner {

// SipHash with `compression_rounds` rounds per message word and
// `finalization_rounds` final rounds, keyed by the 128-bit key (k0, k1) given
// as two little-endian halves. Pure function of its arguments.
std::uint64_t siphash(int compression_rounds, int finalization_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::span<const unsigned char> bytes);

// SipHash-1-3 with a zero 128-bit key.
std::uint64_t siphash13(std::span<const unsigned char> bytes);

}  // namespace runner
