#include "runner/entry.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/execute.hpp"
#include "runner/failure_report.hpp"
#include "runner/log_file.hpp"
#include "runner/os_error.hpp"
#include "runner/plain_terminal.hpp"
#include "runner/pretty_formatter.hpp"
#include "runner/run_loop.hpp"
#include "runner/selection.hpp"
#include "runner/settings.hpp"
#include "runner/terse_formatter.hpp"

namespace runner {

namespace {

constexpr int kFailureStatus = 101;

void write_error_line(const std::string& text) {
  std::fflush(stdout);
  std::string line = "error: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Colour is used when asked for, or, in auto mode, when output is captured
// and standard output is a terminal.
bool use_colour(const RunOptions& options) {
  switch (options.color) {
    case ColorMode::Never: return false;
    case ColorMode::Always: return true;
    case ColorMode::Auto: return !options.no_capture && isatty(STDOUT_FILENO) == 1;
  }
  return false;
}

// The machine-readable reports are not part of this build yet: say so
// rather than write some other report.
bool report_available(ReportFormat format) {
  if (format != ReportFormat::Json && format != ReportFormat::Junit) return true;
  write_error_line(std::string("the ") + (format == ReportFormat::Json ? "json" : "junit") +
                   " format is not available in this build");
  return false;
}

int run(const RunOptions& options, CaseTable table) {
  if (!report_available(options.format)) return kFailureStatus;
  PlainTerminal terminal;
  const bool colour = use_colour(options);
  const std::size_t workers = worker_count(options);
  std::unique_ptr<ReportFormatter> formatter;
  if (options.format == ReportFormat::Terse) {
    formatter = std::make_unique<TerseFormatter>(terminal, colour, workers > 1);
  } else {
    formatter = std::make_unique<PrettyFormatter>(terminal, colour, workers > 1, options.time_limits);
  }

  int status = kFailureStatus;
  {
    std::optional<TerminationWatch> watch;
    if (!options.no_capture) watch.emplace();
    try {
      status = run_cases(options, table, *formatter, workers) ? 0 : kFailureStatus;
    } catch (const IoError& error) {
      write_error_line(std::string("io error when running tests: ") + error.what());
    }
  }
  if (run_abandoned_cases()) {
    // Threads of abandoned cases may still be running; end without tearing
    // down what they use.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace

void list_cases(const RunOptions& options, CaseTable table) {
  PlainTerminal terminal;
  std::unique_ptr<ReportFormatter> formatter;
  if (options.format == ReportFormat::Terse) {
    formatter = std::make_unique<TerseFormatter>(terminal, false, false);
  } else {
    formatter = std::make_unique<PrettyFormatter>(terminal, false, false, std::nullopt);
  }
  std::optional<LogFile> log;
  if (options.logfile) log.emplace(*options.logfile);

  formatter->on_discovery_start();
  DiscoverySummary summary;
  for (const SelectedCase& selected : select_cases(options, table)) {
    const bool benchmark = selected.descriptor.entry.kind == CaseEntry::Kind::Benchmark;
    const std::string_view kind = benchmark ? "benchmark" : "test";
    ++(benchmark ? summary.benchmarks : summary.tests);
    if (selected.descriptor.ignore) ++summary.ignored;
    formatter->on_case_discovered(selected.descriptor, kind);
    if (log) log->write_line(std::string(kind) + " " + std::string(selected.descriptor.name));
  }
  formatter->on_discovery_finish(summary);
}

int run_static_cases(int argc, char** argv, CaseTable table) {
  // A closed standard output must surface as a write error, not end the
  // process silently.
  std::signal(SIGPIPE, SIG_IGN);
  // Arguments that are not valid text are a fatal error of the parser.
  ParseResult parsed = parse_command_line(std::vector<std::string>(argv, argv + argc));

  if (const auto* help = std::get_if<ShowHelp>(&parsed)) {
    try {
      PlainTerminal().write(help->text);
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
    // A JUnit listing is the pretty one; a JSON listing needs its report.
    if (options.format == ReportFormat::Json && !report_available(options.format)) return kFailureStatus;
    try {
      list_cases(options, table);
    } catch (const IoError& error) {
      write_error_line(std::string("io error when listing tests: ") + error.what());
      return kFailureStatus;
    }
    return 0;
  }
  return run(options, table);
}

}  // namespace runner
