// The golden exit-code text on arbitrary valid UTF-8 (the reader refuses
// anything else before trimming): trimming removes exactly the White_Space
// characters at both ends and nothing inside, and the rest parses exactly
// when it is an optional sign and digits within the signed 32-bit range,
// to the value those digits spell, with the kind of error the form gives
// otherwise; white space around a text never changes its reading.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/reference_utf8.hpp"
#include "runner/support/utf8.hpp"
#include "tests/golden_kivo/exit_code_text.hpp"

using fuzz::require;
using golden::IntErrorKind;
using golden::ParsedInt;

namespace {

// Unicode's White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool all_white_space(std::string_view text) {
  const std::optional<std::u32string> characters = fuzz::code_points(text);
  require(characters.has_value(), "trimming cuts a character");
  for (char32_t c : *characters) {
    if (!white_space(c)) return false;
  }
  return true;
}

// The reading of `text` by the form alone: the kind of error, or the value
// found by comparing digit strings with the bounds.
ParsedInt expected_reading(std::string_view text) {
  if (text.empty()) return {std::nullopt, IntErrorKind::Empty};
  const bool negative = text.front() == '-';
  std::string_view digits = text.front() == '+' || text.front() == '-' ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return {std::nullopt, IntErrorKind::InvalidDigit};
  }
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
  const std::string_view bound = negative ? "2147483648" : "2147483647";
  if (digits.size() > bound.size() || (digits.size() == bound.size() && digits > bound)) {
    return {std::nullopt, negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow};
  }
  const std::int64_t magnitude = std::stoll(std::string(digits));
  return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), IntErrorKind::Empty};
}

std::string_view kind_name(IntErrorKind kind) {
  switch (kind) {
    case IntErrorKind::Empty: return "Empty";
    case IntErrorKind::InvalidDigit: return "InvalidDigit";
    case IntErrorKind::PosOverflow: return "PosOverflow";
    case IntErrorKind::NegOverflow: return "NegOverflow";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!runner::is_valid_utf8(text)) return 0;

  const std::string_view trimmed = golden::trim_white_space(text);
  require(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size(),
          "trimmed text is not part of the text");
  const std::size_t begin = static_cast<std::size_t>(trimmed.data() - text.data());
  require(all_white_space(text.substr(0, begin)) && all_white_space(text.substr(begin + trimmed.size())),
          "trimming removes something other than white space");
  if (const auto characters = fuzz::code_points(trimmed); characters && !characters->empty()) {
    require(!white_space(characters->front()) && !white_space(characters->back()), "white space left at an end");
  }

  const ParsedInt parsed = golden::parse_int32(trimmed);
  const ParsedInt expected = expected_reading(trimmed);
  require(parsed.value == expected.value, "parsed value differs from the form's");
  if (parsed.value) {
    std::string_view digits = trimmed.front() == '+' || trimmed.front() == '-' ? trimmed.substr(1) : trimmed;
    const std::size_t first = digits.find_first_not_of('0');
    const std::string magnitude = first == std::string_view::npos ? "0" : std::string(digits.substr(first));
    const std::string printed = std::to_string(*parsed.value);
    require(printed == magnitude || printed == "-" + magnitude, "value does not print back as its digits");
  } else {
    require(parsed.error == expected.error, "wrong kind of parse error");
    require(golden::describe_int_error(parsed.error) ==
                "integer parse error (" + std::string(kind_name(parsed.error)) + ")",
            "wrong error description");
  }

  // A file written with other line endings, blank lines or spaces around
  // the number reads the same.
  const std::string padded = "\xE2\x80\x83\r\n \t" + std::string(text) + "\n\xC2\x85\xE3\x80\x80";
  const ParsedInt again = golden::parse_int32(golden::trim_white_space(padded));
  require(again.value == parsed.value && (parsed.value || again.error == parsed.error),
          "white space around the text changes its reading");
  return 0;
}
