#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace runner {

// What expanding a parameterised string gives: its bytes in `text`, or, when
// `error` is not empty, why it could not be expanded (then `text` is empty).
struct Expansion {
  std::string text;
  std::string error;  // one of the evaluator's fixed messages
  bool ok() const { return error.empty(); }
  friend bool operator==(const Expansion&, const Expansion&) = default;
};

// Expands a terminal capability's parameterised string (the percent
// operators) over signed 32-bit integers. Up to nine parameters fill %p1 to
// %p9 (the rest are 0; further ones are ignored); variables start at 0 on
// every call. Never reads outside `capability` and never overflows: a
// division by zero or of the smallest integer by -1, and a width or
// precision above 65,535, end the expansion with an error.
Expansion expand_capability(std::string_view capability, std::span<const std::int32_t> parameters);

}  // namespace runner
