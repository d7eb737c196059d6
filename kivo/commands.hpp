#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kivo {

// Exit statuses: success, a command that could not do its work, and a
// command line that was not understood.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The usage text, beginning with "Usage:".
const char* usage_text();

// Runs one invocation: `args` are the words after the program name, `home`
// the value of HOME when set. `in` gives deliver its message line; listings
// go to `out`, status markers and errors to `err`. Returns the exit status.
// Touches nothing outside <home>/.claude/kivory (creating it, and .claude,
// when setup needs them).
int run_kivo(const std::vector<std::string>& args, const std::optional<std::string>& home, std::istream& in,
             std::ostream& out, std::ostream& err);

}  // namespace kivo
