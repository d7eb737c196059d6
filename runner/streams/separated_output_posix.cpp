#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "runner/streams/separated_output.hpp"
#include "runner/streams/standard_streams.hpp"
#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

// Writes out what waits in the standard output's stdio buffers.
void flush_standard_output(std::FILE* process_out) {
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(process_out);
}

}  // namespace

SeparatedOutput::SeparatedOutput() {
  process_out_ = console_stdout();
  flush_standard_output(process_out_);
  const int original = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (original < 0) return;
  std::FILE* runner_out = ::fdopen(original, "w");
  if (runner_out == nullptr) {
    ::close(original);
    return;
  }
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fclose(runner_out);
    return;
  }
  runner_out_ = runner_out;
  original_ = original;
  set_console_stdout(runner_out_);
  set_standard_output_descriptor(original_);
}

SeparatedOutput::~SeparatedOutput() {
  if (runner_out_ == nullptr) return;
  std::fflush(runner_out_);
  // What threads printed past the capture and still waits belongs with the
  // rest of it, on standard error.
  flush_standard_output(process_out_);
  ::dup2(original_, STDOUT_FILENO);
  set_standard_output_descriptor(STDOUT_FILENO);
  set_console_stdout(nullptr);
  std::fclose(runner_out_);
}

}  // namespace runner
