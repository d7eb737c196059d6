// The log file as a report: its lines, its failures, and how it joins the
// chosen format of a run (log line first) and of a listing (log line last).

#include "runner/report/log_report.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/note.hpp"
#include "runner/report/report_factory.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/skip.hpp"
#include "runner/support/case_folder_test_support.hpp"
#include "runner/support/os_error.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::case_row;

// A folder of the case's own, and the log file's path in it.
class LogFileTest {
 public:
  std::string path() const { return (folder_.path() / "log.txt").string(); }
  std::string contents() const {
    std::ifstream in(path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  testing_support::CaseFolder folder_{"log_report_test"};
};

struct LogLineRow {
  CaseDescriptor descriptor;
  TestOutcome outcome;
  std::optional<Duration> time;
  std::string line;
};

CaseDescriptor ignored_row(std::optional<std::string_view> message) {
  CaseDescriptor d = case_row("c_ignored");
  d.ignore = true;
  d.ignore_message = message;
  return d;
}

// Only the result line reaches the file: the run's other operations write
// nothing, and the captured output is never logged.
RUNNER_FIXTURE_TABLE_CASE(
    LogFileTest, log_report_one_line_per_result, LogLineRow,
    {
        {"passed_untimed", {case_row("a_pass"), TestOutcome::passed(), std::nullopt, "ok a_pass"}},
        {"passed_timed", {case_row("a_pass"), TestOutcome::passed(), 5ms, "ok a_pass <0.005s>"}},
        {"failed_rounds_to_milliseconds",
         {case_row("b_fail"), TestOutcome::failed(), 1234567us, "failed b_fail <1.235s>"}},
        {"failed_with_message",
         {case_row("d_odd"), TestOutcome::failed_with_message("test did not panic as expected at sample:1:4"), 2s,
          "failed: test did not panic as expected at sample:1:4 d_odd <2.000s>"}},
        {"ignored", {ignored_row(std::nullopt), TestOutcome::ignored(), std::nullopt, "ignored c_ignored"}},
        {"ignored_with_message",
         {ignored_row("not today"), TestOutcome::ignored(), std::nullopt, "ignored: not today c_ignored"}},
        {"time_limit",
         {case_row("e_slow"), TestOutcome::time_limit_exceeded(), 61s,
          "failed (time limit exceeded) e_slow <61.000s>"}},
        {"measured", {case_row("f_bench"), TestOutcome::measured({1ns, 1ns, 9ns}), std::nullopt, "bench f_bench"}},
    }) {
  {
    LogReport log(path());
    log.on_run_start(1, 7);
    log.on_case_start(row.descriptor);
    log.on_case_timeout(row.descriptor);
    log.on_case_result(CompletedTest{0, row.descriptor, row.outcome, row.time, "captured\n"}, RunSummary{});
    RunSummary summary;
    summary.failed = 1;
    RUNNER_EXPECT(!(log.on_run_finish(summary)));
  }
  RUNNER_EXPECT_EQ(contents(), row.line + "\n");
}

RUNNER_FIXTURE_CASE(LogFileTest, log_report_listing_lines_and_an_emptied_file) {
  std::ofstream(path()) << "left over from before\n";
  {
    LogReport log(path());
    log.on_discovery_start();
    log.on_case_discovered(case_row("golden_setup"), "test");
    log.on_case_discovered(case_row("sum_bench"), "benchmark");
    log.on_discovery_finish(DiscoverySummary{1, 1, 0});
  }
  RUNNER_EXPECT_EQ(contents(), "test golden_setup\nbenchmark sum_bench\n");
}

RUNNER_FIXTURE_CASE(LogFileTest, log_report_creating_or_writing_fails) {
  try {
    LogReport log(path() + "/missing/log.txt");
    runner::expect(false, "a log in a missing directory was created");
  } catch (const IoError& error) {
    RUNNER_EXPECT_EQ(error.code().value(), ENOENT);
  }
  if (!std::filesystem::exists("/dev/full")) runner::skip("no /dev/full to write to");
  LogReport full("/dev/full");
  RUNNER_EXPECT_THROWS(IoError, [&] { full.on_case_discovered(case_row("a"), "test"); });
}

// A format that notes, at each of its operations, what the log file holds
// at that moment, and can be told to fail at its first result or listed case.
class LogWatchingFormat final : public ReportFormatter, public ListingFormatter {
 public:
  LogWatchingFormat(const LogFileTest& test, bool fail, bool success = true)
      : test_(test), fail_(fail), success_(success) {}
  std::vector<std::string> seen;

  void on_discovery_start() override { note(); }
  void on_case_discovered(const CaseDescriptor&, std::string_view) override { note_or_fail(); }
  void on_discovery_finish(const DiscoverySummary&) override { note(); }
  void on_run_start(std::size_t, std::optional<std::uint64_t>) override { note(); }
  void on_case_start(const CaseDescriptor&) override { note(); }
  void on_case_timeout(const CaseDescriptor&) override { note(); }
  void on_case_result(const CompletedTest&, const RunSummary&) override { note_or_fail(); }
  bool on_run_finish(const RunSummary&) override {
    note();
    return success_;
  }

 private:
  void note() { seen.push_back(test_.contents()); }
  void note_or_fail() {
    if (fail_) throw IoError(std::make_error_code(std::errc::broken_pipe));
    note();
  }
  const LogFileTest& test_;
  bool fail_;
  bool success_;
};

class ComposedLogTest : public LogFileTest {
 protected:
  RunOptions options_with_log() const {
    RunOptions options;
    options.logfile = path();
    return options;
  }
};

RUNNER_FIXTURE_CASE(ComposedLogTest, log_report_composed_log_a_run_writes_the_log_line_before_the_formats_result) {
  LogWatchingFormat format(*this, false);
  RunReports reports(options_with_log(), format);
  ReportFormatter& all = reports.formatter();
  all.on_run_start(1, std::nullopt);
  all.on_case_start(case_row("a"));
  all.on_case_result(CompletedTest{0, case_row("a"), TestOutcome::passed(), std::nullopt, ""}, RunSummary{});
  RUNNER_EXPECT(all.on_run_finish(RunSummary{}));
  RUNNER_EXPECT_EQ(format.seen, (std::vector<std::string>{"", "", "ok a\n", "ok a\n"}));
}

RUNNER_FIXTURE_CASE(ComposedLogTest, log_report_composed_log_a_listing_writes_the_log_line_after_the_formats_line) {
  LogWatchingFormat format(*this, false);
  ListingReports reports(options_with_log(), format);
  ListingFormatter& all = reports.formatter();
  all.on_discovery_start();
  all.on_case_discovered(case_row("a"), "test");
  all.on_discovery_finish(DiscoverySummary{1, 0, 0});
  RUNNER_EXPECT_EQ(format.seen, (std::vector<std::string>{"", "", "test a\n"}));
}

// A failing format write ends things where it did when the log was written
// by the run loop and the listing: the run's log line is already out, the
// listing's is not.
RUNNER_FIXTURE_CASE(ComposedLogTest, log_report_composed_log_a_failing_format_ends_where_it_always_did) {
  LogWatchingFormat run_format(*this, true);
  {
    RunReports reports(options_with_log(), run_format);
    RUNNER_EXPECT_THROWS(IoError, [&] {
      reports.formatter().on_case_result(CompletedTest{0, case_row("a"), TestOutcome::failed(), std::nullopt, ""},
                                         RunSummary{});
    });
  }
  RUNNER_EXPECT_EQ(contents(), "failed a\n");

  LogWatchingFormat listing_format(*this, true);
  ListingReports reports(options_with_log(), listing_format);
  RUNNER_EXPECT_THROWS(IoError, [&] { reports.formatter().on_case_discovered(case_row("a"), "test"); });
  RUNNER_EXPECT_EQ(contents(), "");
}

RUNNER_FIXTURE_CASE(ComposedLogTest, log_report_composed_log_an_uncreatable_log_ends_before_the_format_hears_anything) {
  RunOptions options;
  options.logfile = path() + "/missing/log.txt";
  LogWatchingFormat format(*this, false);
  RUNNER_EXPECT_THROWS(IoError, [&] { RunReports(options, format); });
  RUNNER_EXPECT_THROWS(IoError, [&] { ListingReports(options, format); });
  RUNNER_EXPECT(format.seen.empty());
}

// Without a log file the format alone decides the success flag; with one,
// the log's own flag (no case failed) does not hide the format's.
RUNNER_FIXTURE_CASE(ComposedLogTest, log_report_composed_log_the_formats_success_flag_counts) {
  for (bool with_log : {false, true}) {
    LogWatchingFormat format(*this, false, false);
    RunReports reports(with_log ? options_with_log() : RunOptions{}, format);
    auto note = runner::note("with_log: ", with_log);
    RUNNER_EXPECT(!(reports.formatter().on_run_finish(RunSummary{})));
  }
  RUNNER_EXPECT_EQ(contents(), "");
}

}  // namespace
}  // namespace runner
