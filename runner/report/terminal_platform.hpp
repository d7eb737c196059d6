#pragma once

#include <optional>
#include <string>

#include "runner/environment.hpp"

namespace runner {

// Whether standard output is a terminal (a console or a pseudo-terminal).
bool stdout_is_terminal();

// The current user's home directory: HOME when set and not empty, else the
// user's entry in the password database; nothing when neither is known.
std::optional<std::string> home_directory(const Environment& environment);

}  // namespace runner
