#pragma once

namespace runner {

// While an ExitWatch lives (a run in progress), an exit of this process that
// the runner did not start, through exit or quick_exit on any thread (a case
// that ends the process), fails the run instead: the exiting thread's
// captured output goes to standard output, "error: a case ended the process
// while the run was in progress: <running cases>" to standard error, the
// process's clean-up registry runs and the process ends with status 101;
// no other thread writes to either stream after that.
// A child that a case forked exits as it likes. The exit handlers are
// registered once per process; one watch at a time.
class ExitWatch {
 public:
  ExitWatch();
  ~ExitWatch();
  ExitWatch(const ExitWatch&) = delete;
  ExitWatch& operator=(const ExitWatch&) = delete;
};

// For a process that is about to end as an expected death's child (a re-run
// of a case that reached the death it was started for): from now on an exit
// ends the process with its own status, as without a watch.
void stand_down_exit_watch() noexcept;

}  // namespace runner
