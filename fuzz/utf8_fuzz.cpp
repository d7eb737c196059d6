// The UTF-8 validator, the step and the replacing decoder on arbitrary bytes:
// the validator and each step agree with the standard's definition of
// well-formed UTF-8; the decoder replaces each maximal ill-formed subpart by
// one U+FFFD and copies the rest, so it always gives valid UTF-8, leaves
// valid input as it is, changes nothing on a second pass and decodes a valid
// head on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/reference_utf8.hpp"
#include "runner/support/utf8.hpp"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool valid = runner::is_valid_utf8(bytes);
  require(valid == fuzz::code_points(bytes).has_value(), "validator disagrees with the definition");

  const std::string decoded = runner::decode_utf8_lossy(bytes);
  require(decoded == fuzz::replace_ill_formed(bytes), "decoding differs from maximal-subpart replacement");
  require(runner::is_valid_utf8(decoded), "decoding gives invalid UTF-8");
  if (valid) require(decoded == bytes, "valid input is changed");
  require(runner::decode_utf8_lossy(decoded) == decoded, "decoding twice changes the text");

  // Each step agrees with the definition: the same character and code
  // point, or the same maximal subpart.
  for (std::size_t pos = 0; pos < bytes.size();) {
    const runner::Utf8Step step = runner::utf8_step(bytes, pos);
    const fuzz::Utf8Step reference = fuzz::utf8_step(bytes, pos);
    require(step.valid == reference.valid && step.length == reference.length &&
                (!step.valid || step.code_point == reference.code_point),
            "a step differs from the definition");
    pos += step.length;
  }

  // Cut after the longest valid head: the head decodes to itself and the
  // tail as it would in place.
  std::size_t head = 0;
  while (head < bytes.size()) {
    const fuzz::Utf8Step step = fuzz::utf8_step(bytes, head);
    if (!step.valid) break;
    head += step.length;
  }
  require(decoded == std::string(bytes.substr(0, head)) + runner::decode_utf8_lossy(bytes.substr(head)),
          "a valid head changes how the rest decodes");
  return 0;
}
