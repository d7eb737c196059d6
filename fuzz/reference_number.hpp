#pragma once

// The runner's number rule read straight from its definition, for the fuzz
// targets: an optional "+" and one or more decimal digits, nothing else, no
// greater than a maximum. The value is found by comparing digit strings, not
// by the product's arithmetic.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

enum class NumberVerdict { Empty, InvalidDigit, TooLarge, Accepted };

struct NumberReading {
  NumberVerdict verdict = NumberVerdict::Empty;
  std::uint64_t value = 0;
};

inline NumberReading read_number(std::string_view text, std::uint64_t max) {
  if (text.empty()) return {NumberVerdict::Empty};
  std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return {NumberVerdict::InvalidDigit};
  }
  const std::size_t first = digits.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
  const std::string limit = std::to_string(max);
  if (significant.size() > limit.size() || (significant.size() == limit.size() && significant > limit)) {
    return {NumberVerdict::TooLarge};
  }
  std::uint64_t value = 0;
  std::from_chars(significant.data(), significant.data() + significant.size(), value);
  return {NumberVerdict::Accepted, value};
}

// The value of `text` when it is accepted.
inline std::optional<std::uint64_t> number_value(std::string_view text, std::uint64_t max) {
  const NumberReading reading = read_number(text, max);
  if (reading.verdict != NumberVerdict::Accepted) return std::nullopt;
  return reading.value;
}

}  // namespace fuzz
