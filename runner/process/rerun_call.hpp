#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "runner/process/forked_call.hpp"

namespace runner {

// The environment variable that makes a process a re-run for one expected
// death: "<number>:<error fd>:<note fd>:<case name>".
inline constexpr char kRerunVariable[] = "RUNNER_DEATH_RERUN";

// What a re-run of the test executable is asked to do: in the body of the
// case named `case_name`, let the expected deaths before the `number`-th
// pass without running them, and die by the `number`-th one's callable,
// with its standard error on `error_fd` and its notes on `note_fd`.
struct RerunOrder {
  std::string case_name;
  std::size_t number = 0;
  int error_fd = -1;
  int note_fd = -1;
};

// The order this process was started with, when it is a re-run (read from
// the environment once, at the first call), or null. A malformed order is
// none.
const RerunOrder* rerun_order() noexcept;

// Starts this process's executable again (/proc/self/exe) in a process
// group of its own, registered with the process's clean-up, running only
// the case `case_name` (an exact filter, ignored cases included, one thread,
// no capture) with the order for its `number`-th expected death, and waits
// for it as run_forked_call does. The re-run's standard output and what it
// writes to standard error before the callable begins are kept as its
// output; the callable's standard error is kept apart. The variables of the
// build system's test protocol are left out of its environment, so that it
// selects the case and reports nothing to the build system.
ForkedCallEnd run_rerun_call(std::string_view case_name, std::size_t number, std::chrono::milliseconds limit);

// In a re-run that reached the ordered death: drops the order from the
// environment, moves standard error to the order's descriptor, stands the
// run's watches down, disarms as a forked child does, and ends as
// run_call_and_end says.
[[noreturn]] void die_in_rerun(void (*call)(void*), void* context, const RerunOrder& order) noexcept;

}  // namespace runner
