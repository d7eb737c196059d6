#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace runner {

// Why a text is not a number: it is empty, holds a character other than a
// decimal digit (after an optional leading "+"), or its value is too large.
enum class NumberError { Empty, InvalidDigit, TooLarge };

// A read number: its value, or why the text is not one. `error` is set exactly
// when there is no value (`value` is then 0).
struct ParsedNumber {
  ParsedNumber(std::uint64_t value) : value(value) {}
  ParsedNumber(NumberError error) : error(error) {}

  std::uint64_t value = 0;
  std::optional<NumberError> error;

  friend bool operator==(const ParsedNumber&, const ParsedNumber&) = default;
};

// The fixed wording of each reason, as the command-line messages quote it.
std::string_view number_error_reason(NumberError error);

// Reads an optional "+" followed by one or more decimal digits, nothing else,
// as a value no greater than `max`. A text with a bad character is reported as
// InvalidDigit even when its digits alone would also be too large.
ParsedNumber parse_unsigned(std::string_view text, std::uint64_t max);

}  // namespace runner
