/*
 * Ends the process on an error of the runner itself: console output is flushed, the report goes
 * straight to the standard error descriptor, and only then does the clean-up run.
 */
#include "runner/fatal_error.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "runner/cleanup_registry.hpp"
#include "runner/failure_report.hpp"
#include "runner/thread_name.hpp"
#include "runner/stdio_diversion.hpp"

namespace runner {

void fatal_error(std::string_view message) {
  std::fflush(console_stdout());
  std::string report = failure_report(current_thread_name(), current_thread_id(), std::nullopt, message,
                                      next_report_ending());
  std::size_t done = 0;
  while (done < report.size()) {
    ssize_t n = ::write(STDERR_FILENO, report.data() + done, report.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // An orderly way out: what running cases started and made goes first.
  process_cleanup().run_all();
  // _Exit runs no static destructors or atexit handlers, hence the explicit clean-up before it.
  std::_Exit(kFailureStatus);
}

}  // namespace runner
