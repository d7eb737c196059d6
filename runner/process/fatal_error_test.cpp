// fatal_error ends the process: it runs in a process of its own, the test
// executable started again for a helper case.
#include "runner/process/fatal_error.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "runner/checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/process/process_test_support.hpp"

namespace runner {
namespace {

using testing_support::asked_alone;
using testing_support::run_case_alone;

// Writes straight to the descriptor, past stdio, so the text needs no flush before fatal_error
// ends the process with _Exit.
void write_to_standard_error(std::string_view text) {
  // A failed write is let go: the case that reads this output then misses the text and fails.
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

RUNNER_CASE(fatal_error_helper_registers_a_clean_up_and_ends, .ignore = true,
            .ignore_message = "run alone by fatal_error_reports_then_runs_the_clean_up_before_it_ends") {
  // Without this return, a run that includes ignored cases would be ended by the fatal_error
  // below.
  if (!asked_alone("fatal_error_helper_registers_a_clean_up_and_ends")) return;
  {
    // The inner block releases the Hold before fatal_error, which runs the clean-up on this same
    // thread.
    CleanupRegistry::Hold hold(process_cleanup());
    process_cleanup().add_action(hold, [] { write_to_standard_error("cleaned up\n"); });
  }
  fatal_error("failed to run test golden_x: out of memory");
}

RUNNER_CASE(fatal_error_reports_then_runs_the_clean_up_before_it_ends) {
  const auto run = run_case_alone("fatal_error_helper_registers_a_clean_up_and_ends");
  // The exit status means something only after a normal exit; a child ended by a signal fails here
  // and shows its output.
  check(WIFEXITED(run.status), run.standard_error);
  RUNNER_EXPECT_EQ(WEXITSTATUS(run.status), kFailureStatus);
  const std::string& text = run.standard_error;
  // When the message is missing this is npos, and the last comparison fails too, since no position
  // is greater.
  const std::size_t report = text.find("failed to run test golden_x: out of memory\n");
  RUNNER_CHECK_CONTAINS(text, "failed to run test golden_x: out of memory\n");
  expect(text.ends_with("cleaned up\n"), text);
  RUNNER_EXPECT_LT(report, text.rfind("cleaned up\n"));
}

}  // namespace
}  // namespace runner
