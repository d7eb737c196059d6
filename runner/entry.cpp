#include "runner/entry.hpp"

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/cleanup_registry.hpp"
#include "runner/exit_watch.hpp"
#include "runner/fatal_error.hpp"
#include "runner/termination_watch.hpp"
#include "runner/interrupt_watch.hpp"
#include "runner/os_error.hpp"
#include "runner/report/output_stream.hpp"
#include "runner/report/report_factory.hpp"
#include "runner/run_loop.hpp"
#include "runner/selection.hpp"
#include "runner/settings.hpp"
#include "runner/standard_streams.hpp"
#include "runner/stdio_diversion.hpp"

namespace runner {

namespace {

void write_error_line(const std::string& text) {
  std::fflush(console_stdout());
  std::string line = "error: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), console_stderr());
  std::fflush(console_stderr());
}

int run(const RunOptions& options, CaseTable table) {
  const std::size_t workers = worker_count(options);
  RunReport report = make_run_report(options, workers > 1);

  // An interrupt ends what the running cases started, removes what they
  // made, and then the process, by the same signal; a second one kills what
  // they started and ends the process at once. The registry exists before
  // the watch, so that a signal handler only looks it up.
  process_cleanup();
  std::optional<InterruptWatch> interrupts(std::in_place, [] { process_cleanup().run_all(); },
                                           [] { process_cleanup().kill_process_groups_now(); });
  // A case that ends the process fails the run, until the runner returns
  // (the abandoned cases below are still part of the run).
  ExitWatch exits;
  int status = kFailureStatus;
  {
    std::optional<TerminationWatch> watch;
    if (!options.no_capture) watch.emplace();
    try {
      RunReports reports(options, *report.formatter);
      status = run_cases(options, table, reports.formatter(), workers) ? 0 : kFailureStatus;
    } catch (const IoError& error) {
      write_error_line(std::string("io error when running tests: ") + error.what());
    }
  }
  // Every way out of a run cleans up: what abandoned cases started and
  // made, and what a finished case could not remove itself (a home that
  // outlived its case when descriptors ran short).
  process_cleanup().run_all();
  if (run_abandoned_cases()) {
    // Threads of abandoned cases may still be running: end without tearing
    // down what they use. An interrupt already being handled ends the
    // process by its signal while the watch is dropped.
    interrupts.reset();
    std::fflush(console_stdout());
    std::fflush(console_stderr());
    std::_Exit(status);
  }
  return status;
}

}  // namespace

void list_cases(const RunOptions& options, CaseTable table, ListingFormatter& format) {
  ListingReports reports(options, format);
  ListingFormatter& formatter = reports.formatter();
  formatter.on_discovery_start();
  DiscoverySummary summary;
  for (const SelectedCase& selected : select_cases(options, table)) {
    const bool benchmark = selected.descriptor.entry.kind == CaseEntry::Kind::Benchmark;
    const std::string_view kind = benchmark ? "benchmark" : "test";
    ++(benchmark ? summary.benchmarks : summary.tests);
    if (selected.descriptor.ignore) ++summary.ignored;
    formatter.on_case_discovered(selected.descriptor, kind);
  }
  formatter.on_discovery_finish(summary);
}

int run_static_cases(int argc, char** argv, CaseTable table) {
  // A closed standard stream must stay closed in effect: the log file or a
  // pipe opened later must not become the report's destination.
  occupy_standard_descriptors();
  // A closed standard output must surface as a write error, not end the
  // process silently.
  std::signal(SIGPIPE, SIG_IGN);
  // Arguments that are not valid text are a fatal error of the parser.
  ParseResult parsed = parse_command_line(std::vector<std::string>(argv, argv + argc));

  if (const auto* help = std::get_if<ShowHelp>(&parsed)) {
    try {
      standard_output().write(help->text);
      standard_output().flush();
    } catch (const IoError& error) {
      write_error_line(std::string("io error when writing the help: ") + error.what());
      return kFailureStatus;
    }
    return 0;
  }
  if (const auto* invalid = std::get_if<Invalid>(&parsed)) {
    write_error_line(invalid->message);
    return kFailureStatus;
  }
  const RunOptions& options = std::get<Ready>(parsed).options;
  if (options.list) {
    ListingReport report = make_listing_report(options);
    try {
      list_cases(options, table, *report.formatter);
    } catch (const IoError& error) {
      write_error_line(std::string("io error when listing tests: ") + error.what());
      return kFailureStatus;
    }
    return 0;
  }
  return run(options, table);
}

}  // namespace runner
