#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace golden {

// `text` without the characters of Unicode's White_Space property at either
// end. `text` must be valid UTF-8. A byte-order mark is not white space.
std::string_view trim_white_space(std::string_view text);

// Why a text is not a signed 32-bit decimal integer.
enum class IntErrorKind { Empty, InvalidDigit, PosOverflow, NegOverflow };

// A parsed integer, or the kind of error that stopped the parse.
struct ParsedInt {
  std::optional<std::int32_t> value;
  IntErrorKind error = IntErrorKind::Empty;
};

// Parses an optional single "+" or "-" followed by one or more ASCII digits
// and nothing else, within the signed 32-bit range. Any character outside
// that form is InvalidDigit, even when the digits before it already overflow.
ParsedInt parse_int32(std::string_view text);

// "integer parse error (<kind>)".
std::string describe_int_error(IntErrorKind kind);

}  // namespace golden
