/*
 * Drives a terminal through its capability strings. Colour and reset requests pick a string from
 * the entry, expand it with parameters and send the result through write, which flushes every
 * time. Both requests return false, writing nothing, when the terminal lacks the capability.
 */
#include "runner/terminal/capability_terminal.hpp"

#include <array>
#include <utility>

#include "runner/support/os_error.hpp"
#include "runner/terminal/terminfo/capability_expand.hpp"

namespace runner {

namespace {

std::int32_t colours_of(const CapabilityEntry& entry) {
  // A zero count makes set_foreground refuse every colour, which is what lets it dereference the
  // setaf string without a test.
  if (!entry.strings[kSetafString] || !entry.strings[kSetabString]) return 0;
  return entry.numbers[kColorsNumber].value_or(0);
}

}  // namespace

// The count is computed from the member, as the parameter has been moved from; entry_ must
// therefore be declared before colour_count_.
CapabilityTerminal::CapabilityTerminal(OutputStream& out, CapabilityEntry entry)
    : out_(out), entry_(std::move(entry)), colour_count_(colours_of(entry_)) {}

void CapabilityTerminal::write(std::string_view bytes) {
  out_.write(bytes);
  out_.flush();
}

bool CapabilityTerminal::set_foreground(Colour colour) {
  std::int64_t number = static_cast<std::int64_t>(colour);
  // A bright colour the terminal lacks falls back to its plain one.
  if (number >= 8 && number <= 15 && number >= colour_count_) number -= 8;
  if (number >= colour_count_) return false;
  const std::array<std::int32_t, 1> parameters{static_cast<std::int32_t>(number)};
  write_expansion(*entry_.strings[kSetafString], parameters);
  return true;
}

bool CapabilityTerminal::reset() {
  // Tried in order of preference; op comes last because it restores only the default colours, not
  // other attributes.
  for (std::size_t place : {kSgr0String, kSgrString, kOpString}) {
    if (!entry_.strings[place]) continue;
    write_expansion(*entry_.strings[place], {});
    return true;
  }
  return false;
}

void CapabilityTerminal::write_expansion(std::string_view capability, std::span<const std::int32_t> parameters) {
  Expansion expansion = expand_capability(capability, parameters);
  if (!expansion.ok()) throw IoError::invalid_data(expansion.error);
  write(expansion.text);
}

}  // namespace runner
