#pragma once

namespace runner {

// Installs, for the duration of a run with capture on, the watch that writes
// a capturing thread's output to standard output before the process
// terminates on an unrecoverable failure. Removed when destroyed.
class TerminationWatch {
 public:
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;
};

}  // namespace runner
