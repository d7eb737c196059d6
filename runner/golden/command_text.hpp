#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runner::golden {

// `word` as a POSIX shell reads it back: unchanged when it holds only
// characters no shell treats specially (and is not empty), else in single
// quotes, each single quote written as '\''.
std::string shell_quoted(std::string_view word);

// The words joined by blanks, each quoted as shell_quoted does.
std::string shell_line(const std::vector<std::string>& words);

// The words of this process's own command line (/proc/self/cmdline); empty
// when it cannot be read.
std::vector<std::string> own_command_line();

// The command that accepts the values a run checked: "GOLDEN_RECORD=1 "
// followed by this process's command line, quoted for a POSIX shell.
std::string accept_command();

}  // namespace runner::golden
