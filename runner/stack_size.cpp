/*
 * Reads the stack size from MIN_STACK as a plain decimal number, falling back to
 * default_case_stack_size.
 */
#include "runner/stack_size.hpp"

#include <charconv>
#include <optional>
#include <string>

namespace runner {

std::size_t stack_size_setting(const Environment& environment) {
  std::optional<std::string> text = environment.get("MIN_STACK");
  if (!text || text->empty()) return default_case_stack_size;
  for (char c : *text) {
    if (c < '0' || c > '9') return default_case_stack_size;
  }
  std::size_t size = 0;
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, size);
  // A number too large for std::size_t ends here and gives the default, while "0" passes and
  // returns 0.
  if (error != std::errc() || stop != end) return default_case_stack_size;
  return size;
}

std::size_t case_stack_size() {
  // Evaluated on the first call only, so later calls return the same size.
  static const std::size_t size = stack_size_setting(Environment::process());
  return size;
}

}  // namespace runner
