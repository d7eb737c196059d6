#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/support/environment.hpp"

namespace runner {

// The directories searched for capability files, in order: TERMINFO (when
// present), then either TERMINFO_DIRS split at colons (an empty element is
// /usr/share/terminfo) or the home directory's .terminfo followed by the
// four system directories.
std::vector<std::string> capability_directories(const Environment& environment);

// The compiled description of terminal `term`: in the first existing
// directory that has it, at <first character>/<term> or, failing that, at
// <first character's code in lower-case hex>/<term>. The first candidate
// that exists is the file, whatever kind of file it is. Nothing for a name
// that cannot name an entry (empty, ".", "..", holding a "/", or not UTF-8
// text) or when no candidate exists.
std::optional<std::string> find_capability_file(std::string_view term, const Environment& environment);

}  // namespace runner
