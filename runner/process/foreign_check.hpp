#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/case_failure.hpp"

namespace runner {

// The message of a check that failed on a thread its case started, where no
// case can catch it: "a check failed outside its case's thread: <message>",
// a note naming the case when it is known, and a note on what to do instead.
// A thread is named, as far as the system keeps, after the thread that started
// it: the case whose name the system would cut to `thread_name`, among the
// `running` ones, started it (or one of them, when several would).
std::string foreign_check_message(std::string_view message, std::string_view thread_name,
                                  const std::vector<std::string>& running);

// Ends the process, while a run is in progress, for `failure`, a check that
// failed on a thread that runs no case: writes the failure report with the
// check's position and foreign_check_message to standard error, runs the
// process's clean-up and exits with status 101, as fatal_error does. When
// several threads fail at once, the first one ends the process and the
// others wait.
[[noreturn]] void end_for_check_outside_its_case(const CaseFailure& failure) noexcept;

// Ends the process as end_for_check_outside_its_case does when the exception
// being handled is a CaseFailure (one thrown on a thread that runs no case
// and never caught); returns otherwise.
void end_for_failed_check_outside_case() noexcept;

}  // namespace runner
