#include "runner/process/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "runner/process/cleanup_registry.hpp"
#include "runner/diagnostics/failure_report.hpp"
#include "runner/streams/standard_streams.hpp"
#include "runner/streams/stdio_diversion.hpp"
#include "runner/threads/thread_name.hpp"

namespace runner {

void fatal_error(std::string_view message) {
  std::fflush(console_stdout());
  write_standard_error(
      failure_report(current_thread_name(), current_thread_id(), std::nullopt, message, next_report_ending()));
  // An orderly way out: what running cases started and made goes first.
  process_cleanup().run_all();
  std::_Exit(kFailureStatus);
}

}  // namespace runner
