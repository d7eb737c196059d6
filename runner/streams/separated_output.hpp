#pragma once

#include <cstdio>

namespace runner {

// While it lives, descriptor 1 refers to what descriptor 2 does, so that
// output no capture takes (threads a case started, raw writes, child
// processes that inherit it) reaches standard error; the runner's own
// standard output (console_stdout(), write_standard_output) goes on to the
// original standard output, through a close-on-exec duplicate that no child
// inherits. stdio is flushed before the switch and at its end, and the end
// puts descriptor 1 back. If a step fails, nothing changes. One at a time,
// made and destroyed while no other thread prints.
class SeparatedOutput {
 public:
  SeparatedOutput();
  ~SeparatedOutput();
  SeparatedOutput(const SeparatedOutput&) = delete;
  SeparatedOutput& operator=(const SeparatedOutput&) = delete;

 private:
  // The stream over the duplicate of the original standard output; null
  // when the switch did not happen.
  std::FILE* runner_out_ = nullptr;
  int original_ = -1;  // its descriptor
  // C stdio's stdout as std::cout and the diverted stdout write to it.
  std::FILE* process_out_ = nullptr;
};

}  // namespace runner
