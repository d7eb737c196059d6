#pragma once

#include "runner/diagnostics/check_outside_case.hpp"

namespace runner {

// Installs, for the duration of a run, the watch on a process that terminates
// on an unrecoverable failure: a capturing thread's output goes to standard
// output before the termination report, and a CaseFailure that escapes a
// thread that runs no case (a thread the case started) ends the process as
// end_for_failed_check_outside_case says instead. A check that fails on such
// a thread ends the process as end_for_check_outside_its_case says. Removed
// when destroyed.
class TerminationWatch {
 public:
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

 private:
  CheckOutsideCaseEnding check_ending_before_watch_;
};

// For a child forked from this process that runs on without exec (an
// expected death): puts back the terminate handler that was in place before
// the watch (std::abort when there was none), so that a termination in the
// child is reported by the standard library alone.
void disarm_termination_watch_in_child() noexcept;

}  // namespace runner
