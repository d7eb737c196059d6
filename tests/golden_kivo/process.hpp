#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace golden {

// One prepared run of the tool, used once: the program (a path, or a bare
// name looked up on PATH), its arguments and the environment entries set on
// top of this process's own. No input, no time limit, no working directory.
struct ToolCommand {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;

  // Appends one argument.
  ToolCommand& arg(std::string word) {
    arguments.push_back(std::move(word));
    return *this;
  }
};

// What a run that started left: the exit code (-1 when a signal ended it) and
// every byte it wrote to standard output and standard error, unchanged.
struct ToolOutcome {
  std::int32_t exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// The result of `run`: `error` is 0 when the child ran to its end and
// `output` holds what it left, else the errno that kept it from starting or
// from being waited for.
struct RunResult {
  int error = 0;
  ToolOutcome output;
};

// Starts the child with all three standard streams on pipes, gives it end of
// input at once, drains its two output streams concurrently until both end,
// and waits for it without a time limit. No descriptor of this process leaks
// into the child. The child leads a process group of its own, registered
// with the process's clean-up (runner::process_cleanup). On a thread that
// runs a case (runner::current_case_scope), the ended child stays unreaped
// and registered until the case ends, when whatever still runs in its group
// is ended; elsewhere it is reaped at once. Safe to call from many threads
// at once.
RunResult run(const ToolCommand& command);

}  // namespace golden
