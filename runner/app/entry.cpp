#include "runner/entry.hpp"
#include "runner/app/protocol_run.hpp"
#include "runner/app/refusable_entry.hpp"

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runner/process/cleanup_registry.hpp"
#include "runner/process/exit_watch.hpp"
#include "runner/model/fatal.hpp"
#include "runner/process/fatal_error.hpp"
#include "runner/process/run_end.hpp"
#include "runner/process/termination_watch.hpp"
#include "runner/process/interrupt_watch.hpp"
#include "runner/process/owned_folders.hpp"
#include "runner/support/os_error.hpp"
#include "runner/report/listener_registry.hpp"
#include "runner/report/listener_report.hpp"
#include "runner/report/listing_formatter.hpp"
#include "runner/terminal/output_stream.hpp"
#include "runner/report/report_factory.hpp"
#include "runner/execution/run_loop.hpp"
#include "runner/model/run_options.hpp"
#include "runner/model/run_plan.hpp"
#include "runner/selection/selection.hpp"
#include "runner/cli/settings.hpp"
#include "runner/streams/separated_output.hpp"
#include "runner/streams/standard_streams.hpp"
#include "runner/streams/stdio_diversion.hpp"

namespace runner {

namespace {

void write_error_line(const std::string& text) {
  std::fflush(console_stdout());
  std::string line = "error: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), console_stderr());
  std::fflush(console_stderr());
}

// Writes the warning that parsing returned, before any other output; a
// failure to write it is ignored.
void write_warning(const std::string& warning) {
  if (warning.empty()) return;
  std::fwrite(warning.data(), 1, warning.size(), console_stdout());
  std::fflush(console_stdout());
}

int run(RunOptions options, CaseTable table, bool test_protocol) {
  // The build system's test protocol, read for a run only: a malformed
  // shard pair ends the process before any report text.
  ProtocolRun protocol(test_protocol);
  options = protocol.options(std::move(options));
  // The worker count is settled here, for a run only: a malformed
  // TEST_THREADS ends the process before any report text.
  Result<RunPlan, Fatal> planned = plan_run(std::move(options));
  if (!planned) fatal_error(planned.error().message);
  const RunPlan& plan = *planned;
  RunReport report = make_run_report(plan.options, plan.parallel());
  // A JSON or JUnit document on standard output must stay whole: with capture
  // on, what the capture cannot take (threads a case started, raw writes,
  // the tools it runs) goes to standard error for the run.
  const ReportFormat format = plan.options.format;
  std::optional<SeparatedOutput> separated;
  if (!plan.options.no_capture && (format == ReportFormat::Json || format == ReportFormat::Junit)) {
    separated.emplace();
  }

  // An interrupt ends what the running cases started, removes what they
  // made, and then the process, by the same signal; a second one kills what
  // they started and ends the process at once. The registry exists before
  // the watch, so that a signal handler only looks it up.
  process_cleanup();
  std::optional<InterruptWatch> interrupts(
      std::in_place, [] { process_cleanup().run_all(); },
      [] {
        process_cleanup().kill_process_groups_now();
        remove_owned_folders_now();
      });
  // A case that ends the process fails the run, until the runner returns
  // (the abandoned cases below are still part of the run).
  ExitWatch exits;
  int status = kFailureStatus;
  RunConclusion result;
  {
    // With capture off it still reports a check that fails outside its case.
    TerminationWatch watch;
    try {
      // Creating the log file is the run's first output step, after the
      // protocol's marker files.
      protocol.start();
      RunReports reports(plan.options, *report.formatter);
      // The user's listeners come after every built-in report, so that each
      // event reaches them once the reports have written it.
      ListenerReports listeners(protocol.reports(reports.formatter(), plan.options.show_output),
                                registered_listeners());
      result = run_cases(plan, table, listeners.formatter());
    } catch (const IoError& error) {
      result.end = failed(error);
    }
    if (!result.end) {
      if (const auto* fatal = std::get_if<Fatal>(&result.end.error())) fatal_error(fatal->message);
      write_error_line(std::string("io error when running tests: ") + std::get<IoError>(result.end.error()).what());
    } else {
      status = *result.end ? 0 : kFailureStatus;
      run_end_actions(RunEnd{result.selected_every_case, status == 0 && !result.abandoned_cases});
      if (run_failed_at_end()) status = kFailureStatus;
    }
  }
  // Every way out of a run cleans up: what abandoned cases started and
  // made, and what a finished case could not remove itself (a home that
  // outlived its case when descriptors ran short).
  process_cleanup().run_all();
  protocol.finish();
  if (result.abandoned_cases) {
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

// Writes the listing of the selected cases through `format`, and to the log
// file when one is set (created first, each line after the format's). Throws
// IoError on the first failure.
void list_cases(const RunOptions& options, CaseTable table, ListingFormatter& format) {
  ListingReports reports(options, format);
  ListingFormatter& formatter = reports.formatter();
  formatter.on_discovery_start();
  DiscoverySummary summary;
  for (const SelectedCase& selected : select_cases(options, table)) {
    const bool benchmark = selected.descriptor.entry.kind() == CaseEntry::Kind::Benchmark;
    const std::string_view kind = benchmark ? "benchmark" : "test";
    ++(benchmark ? summary.benchmarks : summary.tests);
    if (selected.descriptor.ignore) ++summary.ignored;
    formatter.on_case_discovered(selected.descriptor, kind);
  }
  formatter.on_discovery_finish(summary);
}

}  // namespace

namespace {

int entry(int argc, char** argv, CaseTable table, std::optional<std::string_view> refusal, bool test_protocol) {
  // A closed standard stream must stay closed in effect: the log file or a
  // pipe opened later must not become the report's destination.
  occupy_standard_descriptors();
  // A closed standard output must surface as a write error, not end the
  // process silently.
  std::signal(SIGPIPE, SIG_IGN);
  ParseResult parsed = parse_command_line(std::vector<std::string>(argv, argv + argc));
  // A malformed environment value or an argument that is not valid text.
  if (parsed.kind == ParseResult::Kind::Fatal) fatal_error(parsed.text);

  if (parsed.kind == ParseResult::Kind::ShowHelp) {
    try {
      standard_output().write(parsed.text);
      standard_output().flush();
    } catch (const IoError& error) {
      write_error_line(std::string("io error when writing the help: ") + error.what());
      return kFailureStatus;
    }
    return 0;
  }
  if (parsed.kind == ParseResult::Kind::Invalid) {
    write_error_line(parsed.text);
    return kFailureStatus;
  }
  if (refusal) {
    write_error_line(std::string(*refusal));
    return kFailureStatus;
  }
  write_warning(parsed.text);
  const RunOptions& options = parsed.options;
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
  return run(std::move(parsed.options), table, test_protocol);
}

}  // namespace

int run_static_cases(int argc, char** argv, CaseTable table) { return entry(argc, argv, table, std::nullopt, true); }

int run_static_cases_or_refuse(int argc, char** argv, CaseTable table, std::optional<std::string_view> refusal) {
  return entry(argc, argv, table, refusal, true);
}

int run_static_cases_without_protocol(int argc, char** argv, CaseTable table) {
  return entry(argc, argv, table, std::nullopt, false);
}

}  // namespace runner
