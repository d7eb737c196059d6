/*
 * Ends the process when a check fails where no case can take the failure. An installed ending is
 * called first; when there is none, or it returns, the default one prints a line on standard error
 * and exits with kFailureStatus.
 */
#include "runner/diagnostics/check_outside_case.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runner/model/exit_status.hpp"
#include "runner/streams/standard_streams.hpp"
#include "runner/streams/stdio_diversion.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

// Trivially destructible, so that it outlives every static object's destructor.
std::atomic<CheckOutsideCaseEnding> ending_in_place{nullptr};

}  // namespace

// Returns the ending that was in place, so a caller can put it back later.
CheckOutsideCaseEnding exchange_check_outside_case_ending(CheckOutsideCaseEnding ending) noexcept {
  return ending_in_place.exchange(ending);
}

void end_for_check_outside_case(const CaseFailure& failure) noexcept {
  if (CheckOutsideCaseEnding ending = ending_in_place.load()) ending(failure);
  end_for_check_outside_any_case(failure);
}

std::string check_outside_any_case_line(const CaseFailure& failure) {
  const SourcePosition& position = failure.position();
  return concat({"a check failed outside any case at ", position.file, ":", std::to_string(position.line), ":",
                 std::to_string(position.column), ": ", failure.message(), "\n"});
}

void end_for_check_outside_any_case(const CaseFailure& failure) noexcept {
  static std::atomic<bool> ending{false};
  // The first thread to arrive reports and exits. Later ones sleep here until that exit ends them,
  // so the report is not written twice.
  if (ending.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  // _Exit need not flush stdio buffers, so pending output is written out here.
  std::fflush(console_stdout());
  try {
    write_standard_error(check_outside_any_case_line(failure));
  } catch (...) {
    // No memory for the line: its fixed part still says what happened.
    write_standard_error("a check failed outside any case\n");
  }
  std::_Exit(kFailureStatus);
}

}  // namespace runner
