/*
 * Takes the case stack size from MIN_STACK, or the default when that is unset or fails to parse.
 */
#include "runner/threads/stack_size.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "runner/support/number_parse.hpp"

namespace runner {

std::size_t stack_size_setting(const Environment& environment) {
  std::optional<std::string> text = environment.get("MIN_STACK");
  if (!text) return default_case_stack_size;
  auto parsed = parse_unsigned(*text, std::numeric_limits<std::size_t>::max());
  return parsed.error ? default_case_stack_size : static_cast<std::size_t>(parsed.value);
}

std::size_t case_stack_size() {
  // Worked out on the first call and kept, so later changes to the variable have no effect.
  static const std::size_t size = stack_size_setting(Environment::process());
  return size;
}

}  // namespace runner
