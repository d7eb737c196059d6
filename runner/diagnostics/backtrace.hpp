#pragma once

#include <string>
#include <vector>

namespace runner {

class Environment;

// Whether failure reports carry a backtrace, from the BACKTRACE variable of
// `environment`: unset or "0" means off.
bool backtraces_enabled(const Environment& environment);

// Return addresses of the calling thread's stack, innermost first.
std::vector<void*> capture_backtrace();

// "stack backtrace:" and one numbered line per frame, named where the
// frame's function can be found.
std::string render_backtrace(const std::vector<void*>& frames);

}  // namespace runner
