#pragma once

#include <optional>

#include "runner/support/environment.hpp"
#include "runner/terminal/terminfo/capability_entry.hpp"

namespace runner {

// The description used when standard output is a mintty.exe console and
// TERM names no description: 8 colours, "setaf", "setab", "bold", "sgr0".
const CapabilityEntry& builtin_capability_entry();

// The description of the terminal named by TERM, read from its compiled
// file; failing that, the built-in one when MSYSCON is "mintty.exe". Nothing
// when TERM is absent or not valid text, or nothing fits. Why it failed is
// never reported: a failure only selects the console.
std::optional<CapabilityEntry> load_capability_entry(const Environment& environment);

}  // namespace runner
