#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace golden {

// One child process to start: the program (a path, or a bare name looked up
// on PATH), its arguments, and environment entries that are added to or
// replace those of this process's environment.
struct ProcessSpec {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};

// What a finished child left: its exit code (-1 when a signal ended it) and
// every byte it wrote to standard output and standard error.
struct ProcessOutput {
  std::int32_t exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// The outcome of run_process: `error` is 0 when the child ran to its end,
// else the errno that kept it from starting or from being waited for.
struct ProcessResult {
  int error = 0;
  ProcessOutput output;
};

// Starts the child with all three standard streams on pipes, gives it end of
// input at once, drains its two output streams concurrently until both end,
// and waits for it without a time limit. No descriptor of this process leaks
// into the child. The child leads a process group of its own, registered
// with the process's clean-up (runner::process_cleanup) until it has ended.
// Safe to call from many threads at once.
ProcessResult run_process(const ProcessSpec& spec);

}  // namespace golden
