// The parameterised-string evaluator on arbitrary strings and parameters:
// no undefined behaviour (the sanitizers watch), only its own error
// messages, the same result every time, literal text passes through, and
// parameters left out count as 0.
//
// Input: one byte n (parameters: n modulo 10), 4n bytes of little-endian
// parameters, then the capability string.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "runner/terminal/terminfo/capability_expand.hpp"

using fuzz::require;
using runner::expand_capability;
using runner::Expansion;

namespace {

bool known_message(const std::string& message) {
  static const std::array<std::string_view, 16> kMessages = {"stack is empty",
                                                             "a non-str was used with %l",
                                                             "non-number on stack with %s",
                                                             "bad variable name in %P",
                                                             "bad variable name in %g",
                                                             "bad param number",
                                                             "malformed character constant",
                                                             "int constant too large",
                                                             "bad int constant",
                                                             "format width overflow",
                                                             "format precision overflow",
                                                             "invalid format specifier",
                                                             "division by zero",
                                                             "remainder by zero",
                                                             "division overflow",
                                                             "remainder overflow"};
  constexpr std::string_view kUnrecognized = "unrecognized format option ";
  if (message.size() == kUnrecognized.size() + 1 && message.starts_with(kUnrecognized)) return true;
  return std::find(kMessages.begin(), kMessages.end(), message) != kMessages.end();
}

// `expansion` with `prefix` written before its bytes (an error stays as it is).
Expansion prefixed(std::string_view prefix, Expansion expansion) {
  if (expansion.ok()) expansion.text.insert(0, prefix);
  return expansion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 10;
  if (size < 1 + 4 * count) return 0;
  std::vector<std::int32_t> parameters;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = data + 1 + 4 * i;
    parameters.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) |
                                                   (static_cast<std::uint32_t>(p[3]) << 24)));
  }
  const std::string_view capability(reinterpret_cast<const char*>(data) + 1 + 4 * count, size - 1 - 4 * count);

  const Expansion result = expand_capability(capability, parameters);
  if (!result.ok()) {
    require(known_message(result.error), "unknown error message");
    require(result.text.empty(), "a failed expansion has bytes");
  }
  require(expand_capability(capability, parameters) == result, "expansion is not repeatable");

  // Parameters left out are 0, and more than nine are ignored.
  std::vector<std::int32_t> padded = parameters;
  padded.resize(12, 0);
  require(expand_capability(capability, padded) == result, "missing parameters are not 0");

  // Text without a percent sign before the string is written as it is.
  require(expand_capability("a\x1B[m" + std::string(capability), parameters) == prefixed("a\x1B[m", result),
          "literal prefix changes the expansion");

  // With every percent sign doubled the string is its own expansion.
  std::string escaped;
  for (char c : capability) escaped += c == '%' ? std::string("%%") : std::string(1, c);
  require(expand_capability(escaped, parameters) == Expansion{std::string(capability), {}}, "%% is not a literal %");
  return 0;
}
