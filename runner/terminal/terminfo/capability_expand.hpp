#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace runner {

// Why a parameterised string could not be expanded; `message` is one of the
// evaluator's fixed messages.
struct ExpansionError {
  std::string message;
  friend bool operator==(const ExpansionError&, const ExpansionError&) = default;
};

using Expansion = std::variant<std::string, ExpansionError>;

// Expands a terminal capability's parameterised string (the percent
// operators) over signed 32-bit integers. Up to nine parameters fill %p1 to
// %p9 (the rest are 0; further ones are ignored); variables start at 0 on
// every call. Never reads outside `capability` and never overflows: a
// division by zero or of the smallest integer by -1, and a width or
// precision above 65,535, end the expansion with an error.
Expansion expand_capability(std::string_view capability, std::span<const std::int32_t> parameters);

}  // namespace runner
