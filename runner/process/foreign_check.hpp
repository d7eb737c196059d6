#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runner {

// The message of a check that failed on a thread its case started, where no
// case can catch it: "a check failed outside its case's thread: <message>",
// a note naming the case when it is known, and a note on what to do instead.
// A thread is named, as far as the system keeps, after the thread that started
// it: the case whose name the system would cut to `thread_name`, among the
// `running` ones, started it (or one of them, when several would).
std::string foreign_check_message(std::string_view message, std::string_view thread_name,
                                  const std::vector<std::string>& running);

// Ends the process for a check that failed on a thread that runs no case,
// raised as the exception being handled: writes the failure report with the
// check's position and foreign_check_message to standard error, runs the
// process's clean-up and exits with status 101, as fatal_error does. Returns
// when the exception being handled is no failed check.
void end_for_failed_check_outside_case() noexcept;

}  // namespace runner
