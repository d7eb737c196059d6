/*
 * Turns a check failure raised on a thread that runs no case into a failure report and the end of
 * the process. The exception being handled is recovered first, then its message is joined with
 * notes drawn from the thread's name and the names of the running cases. The report goes out
 * before the clean-up runs.
 */
#include "runner/process/foreign_check.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "runner/case_failure.hpp"
#include "runner/diagnostics/failure_report.hpp"
#include "runner/process/cleanup_registry.hpp"
#include "runner/model/exit_status.hpp"
#include "runner/process/running_cases.hpp"
#include "runner/streams/standard_streams.hpp"
#include "runner/streams/stdio_diversion.hpp"
#include "runner/threads/thread_name.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

std::string quoted_list(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    // Even an empty name adds its two quotes, so the text is empty only before the first name.
    if (!text.empty()) text += ", ";
    append(text, {"'", name, "'"});
  }
  return text;
}

}  // namespace

std::string foreign_check_message(std::string_view message, std::string_view thread_name,
                                  const std::vector<std::string>& running) {
  std::string text = "a check failed outside its case's thread: ";
  text += message;
  std::vector<std::string> starters;
  for (const std::string& name : running) {
    // Both sides are compared in their cut form, so a thread named 'checks_on_a_wor' matches the
    // case 'checks_on_a_worker_thread'. An unnamed thread matches no case and gets the list of
    // running ones instead.
    if (!thread_name.empty() && os_thread_name(name) == thread_name) starters.push_back(name);
  }
  if (starters.size() == 1) {
    append(text, {"\nnote: the thread was started by the case '", starters.front(), "'"});
  } else if (!starters.empty()) {
    append(text, {"\nnote: the thread was started by one of the cases ", quoted_list(starters)});
  } else if (!running.empty()) {
    append(text, {"\nnote: the cases running were ", quoted_list(running)});
  }
  text += "\nnote: a check must run on its case's own thread: join the thread there and check what it hands back";
  return text;
}

void end_for_check_outside_its_case(const CaseFailure& failure) noexcept {
  // The first such failure is the one reported; another thread failing at
  // the same time waits here while the first ends the process.
  static std::atomic<bool> reporting{false};
  if (reporting.exchange(true)) {
    // pause returns after each handled signal, hence the loop: this function must not return.
    for (;;) ::pause();
  }
  std::fflush(console_stdout());
  const std::string thread_name = current_thread_name();
  write_standard_error(
      failure_report(thread_name, current_thread_id(), failure.position(),
                     foreign_check_message(failure.message(), thread_name, running_cases().name_list()),
                     next_report_ending(), failure.frames()));
  // Comes after the report, so that a stalled clean-up cannot hold it back.
  process_cleanup().run_all();
  std::_Exit(kFailureStatus);
}

void end_for_failed_check_outside_case() noexcept {
  const std::exception_ptr raised = std::current_exception();
  // Rethrowing a null exception_ptr is undefined, so a call with no exception in hand returns
  // here.
  if (!raised) return;
  try {
    std::rethrow_exception(raised);
  } catch (const CaseFailure& failure) {
    // Does not return; any other exception type is swallowed below and control goes back to the
    // caller.
    end_for_check_outside_its_case(failure);
  } catch (...) {
  }
}

}  // namespace runner
