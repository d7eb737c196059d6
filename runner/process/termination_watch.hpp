#pragma once

namespace runner {

// Installs, for the duration of a run, the watch on a process that terminates
// on an unrecoverable failure: a capturing thread's output goes to standard
// output before the termination report, and a failed check that escapes a
// thread that runs no case (a thread the case started) ends the process as
// end_for_failed_check_outside_case says instead. Removed when destroyed.
class TerminationWatch {
 public:
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;
};

}  // namespace runner
