#pragma once

#include <string>

namespace runner {

// The help text for the given program name ("..." when there is none).
std::string render_help(const std::string& program_name);

}  // namespace runner
