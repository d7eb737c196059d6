#pragma once

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runner/death_checks.hpp"
#include "runner/declare.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/diagnostics/failure_report.hpp"
#include "runner/execution/execute.hpp"

namespace runner::testing_support {

// A selected plain case with a declaration position, for feeding start_case.
inline SelectedCase make_case(std::string_view name, void (*body)(), std::size_t id = 0) {
  SelectedCase selected;
  selected.id = id;
  selected.descriptor.name = name;
  selected.descriptor.source_path = "runner/synthetic_cases.cpp";
  selected.descriptor.start_line = 10;
  selected.descriptor.start_col = 5;
  selected.descriptor.case_kind = CaseKind::Integration;
  selected.descriptor.entry = CaseEntry::plain_case(body);
  return selected;
}

// Starts one case, takes its result and joins it, as the run loop does.
inline CompletedTest run_one(const SelectedCase& selected, const RunOptions& options = {}) {
  ResultQueue queue;
  std::unique_ptr<CaseThread> handle = start_case(selected, options, queue);
  CompletedTest completed = queue.pop();
  return join_case(std::move(handle), std::move(completed));
}

inline constexpr std::string_view backtrace_note =
    "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

// Makes the reports of the cases a test runs exact, whichever test ran
// before: backtraces off, and the process's one backtrace note spent. Call it
// only in a child process (check_in_child): the hosting run's reports need
// both as they were.
inline void exact_reports() {
  unsetenv("BACKTRACE");
  (void)claim_first_report();
}

// Runs `body` in a new process of this test binary (the case run again up
// to this check) and passes when every check in it passed, hard or soft. A
// failure there ends the child with status 1 and the failure's messages on
// its standard error, which this check's failure shows. For tests that spend the backtrace note, set
// BACKTRACE, or replace the standard descriptors or a process-wide handler:
// the hosting run keeps all of these for its own cases and reports.
template <class F>
void check_in_child(F&& body, CallSite where = CallSite::here()) {
  // A new process rather than a fork: the body starts cases and their
  // threads, which a child forked while the hosting run's other threads
  // hold a lock (the allocator's, under a sanitizer) may wait on for ever.
  DeathOptions in_a_new_process;
  in_a_new_process.style = DeathStyle::rerun;
  check_exits(
      0,
      [&body] {
        std::optional<RaisedReport> report;
        {
          FailureRecord record;
          std::optional<RaisedReport> raised;
          try {
            body();
          } catch (...) {
            raised = record.raised_failure(std::nullopt);
          }
          report = record.settle(std::move(raised));
        }
        if (!report) _exit(0);
        const std::string text = report->message + "\n";
        for (std::size_t written = 0; written < text.size();) {
          const ssize_t count = write(STDERR_FILENO, text.data() + written, text.size() - written);
          if (count <= 0) break;
          written += static_cast<std::size_t>(count);
        }
        _exit(1);
      },
      in_a_new_process, where);
}

// Set in a fresh process that runs one case of this test binary again.
inline constexpr const char* fresh_process_variable = "RUNNER_TESTS_FRESH_PROCESS";

// The line a case writes to standard error when it runs in a fresh process.
inline std::string fresh_process_marker(std::string_view case_name) {
  return "running in a fresh process: " + std::string(case_name) + "\n";
}

// Whether this process is a fresh one that become_fresh_process started.
inline bool is_fresh_process() { return std::getenv(fresh_process_variable) != nullptr; }

// Replaces the calling process (a death check's child) with a fresh process
// of this test binary that runs only the case `case_name`, with capture off
// and the environment changed as `variables` say (a null value unsets): for
// what depends on a process in which nothing has run yet, or on what a
// process reads once.
[[noreturn]] inline void become_fresh_process(
    const std::string& case_name, std::initializer_list<std::pair<const char*, const char*>> variables = {}) {
  setenv(fresh_process_variable, "1", 1);
  for (const auto& [name, value] : variables) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  execl("/proc/self/exe", "runner_tests", "--exact", case_name.c_str(), "--test-threads", "1", "--nocapture",
        static_cast<char*>(nullptr));
  _exit(127);
}

// For a case whose checks need a fresh process: in the test binary's own
// run, runs the calling case again in a fresh process (become_fresh_process,
// with `variables`) and passes when it ran there and passed, and returns
// false; in that fresh process, says on standard error that the case runs
// there, returns true, and the case does its work.
inline bool in_fresh_process(std::initializer_list<std::pair<const char*, const char*>> variables = {},
                             CallSite where = CallSite::here()) {
  const std::string name(current_case_name());
  const std::string marker = fresh_process_marker(name);
  if (is_fresh_process()) {
    (void)!write(STDERR_FILENO, marker.data(), marker.size());
    return true;
  }
  check_exits(
      0, [&] { become_fresh_process(name, variables); }, marker, where);
  return false;
}

}  // namespace runner::testing_support
