/*
 * Feeds the JSON report one event at a time and compares the text it writes with an exact expected
 * line. A table row holds a callable that fires the event, the line it must produce and whether
 * the output of successes is shown. The table body runs the row against a new terminal and
 * formatter, so rows share no state. Two separate cases cover a whole run with nothing selected
 * and a write that fails.
 */
#include "runner/report/json_formatter.hpp"

#include <chrono>
#include <functional>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/support/os_error.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::case_row;
using testing_support::FakeRun;
using testing_support::RecordingTerminal;

// The golden_setup row as the case table has it.
CaseDescriptor setup_row() {
  CaseDescriptor d = case_row("golden_setup");
  // The path contains one backslash, which the expected discovery line shows doubled. This row
  // therefore also checks that paths are escaped.
  d.source_path = "tests\\golden_kivo";
  d.start_line = 188;
  d.start_col = 4;
  d.end_line = 188;
  d.end_col = 16;
  return d;
}

// Passing std::nullopt gives an ignored case without a reason, which lets the rows tell a missing
// message from a present one.
CaseDescriptor ignored_row(std::optional<std::string_view> message) {
  CaseDescriptor d = case_row("slow_case");
  d.ignore = true;
  d.ignore_message = message;
  return d;
}

// The flag comes last and has a default, so rows leave it out unless they need it;
// passed_output_shown sets it to true. Together with passed_output_hidden it covers both settings
// for a passing case that printed "hello\n".
struct LineRow {
  std::function<void(JsonReportFormatter&)> event;
  std::string line;
  bool show_output = false;
};

// A result event with the given outcome, time and output.
std::function<void(JsonReportFormatter&)> result(CaseDescriptor d, TestOutcome outcome, std::optional<Duration> time,
                                                 std::string output) {
  // The arguments are captured by value because the callable runs later, from the table body, when
  // this function's parameters no longer exist. The lambda takes the base class, and a
  // JsonReportFormatter converts to it when the row is run.
  return [=](ReportFormatter& f) {
    // The default RunSummary is enough here, as the JSON formatter does not read the summary when
    // it reports a single result.
    f.on_case_result(CompletedTest{0, d, outcome, time, output}, RunSummary{});
  };
}

const std::string kSetup = "golden_setup";

// Each event writes exactly its line, in one write.
RUNNER_TABLE_CASE(
    json_formatter_writes_the_line_in_one_call, LineRow,
    {
        {"discovery_start",
         {[](ListingFormatter& f) { f.on_discovery_start(); }, "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"}},
        {"discovered",
         {[](ListingFormatter& f) { f.on_case_discovered(setup_row(), "test"); },
          "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"golden_setup\", \"ignore\": false, "
          "\"ignore_message\": \"\", \"source_path\": \"tests\\\\golden_kivo\", \"start_line\": 188, "
          "\"start_col\": 4, \"end_line\": 188, \"end_col\": 16 }\n"}},
        {"discovered_ignored_benchmark",
         {[](ListingFormatter& f) { f.on_case_discovered(ignored_row("needs \"net\""), "benchmark"); },
          "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"slow_case\", \"ignore\": true, "
          "\"ignore_message\": \"needs \\\"net\\\"\", \"source_path\": \"\", \"start_line\": 0, "
          "\"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n"}},
        {"discovered_texts_that_are_not_utf8",
         {[](ListingFormatter& f) {
            // The bytes E2 82 begin a three-byte character that the following space cuts short.
            // The two bytes together become one U+FFFD, and the space is kept.
            CaseDescriptor d = ignored_row("needs \xE2\x82 net");
            // C3 asks for a continuation byte and "(" is not one, so C3 alone is replaced and "("
            // survives.
            d.name = "slow\xC3(case";
            // FF cannot occur in UTF-8 and is replaced by itself. With this, the name, the ignore
            // message and the path are each checked with ill-formed bytes.
            d.source_path = "src\xFF.cpp";
            f.on_case_discovered(d, "test");
          },
          "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"slow\xEF\xBF\xBD(case\", "
          "\"ignore\": true, \"ignore_message\": \"needs \xEF\xBF\xBD net\", "
          "\"source_path\": \"src\xEF\xBF\xBD.cpp\", \"start_line\": 0, \"start_col\": 0, \"end_line\": 0, "
          "\"end_col\": 0 }\n"}},
        {"discovery_finish",
         {[](ListingFormatter& f) {
            // The values are, in order, tests, benchmarks and ignored. The formatter computes the
            // total itself as 9 + 2 = 11, and ignored cases are not added to it.
            f.on_discovery_finish({9, 2, 1});
          },
          "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 9, \"benchmarks\": 2, \"total\": 11, "
          "\"ignored\": 1 }\n"}},
        {"run_start",
         {[](ReportFormatter& f) { f.on_run_start(9, std::nullopt); },
          "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 9 }\n"}},
        {"run_start_with_seed",
         {[](ReportFormatter& f) { f.on_run_start(9, 42); },
          "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 9, \"shuffle_seed\": 42 }\n"}},
        {"run_start_with_largest_seed",
         {[](ReportFormatter& f) { f.on_run_start(0, UINT64_MAX); },
          "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, "
          "\"shuffle_seed\": 18446744073709551615 }\n"}},
        {"case_start",
         {[](ReportFormatter& f) { f.on_case_start(setup_row()); },
          "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_setup\" }\n"}},
        {"case_timeout",
         {[](ReportFormatter& f) { f.on_case_timeout(setup_row()); },
          "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"golden_setup\" }\n"}},
        {"passed",
         {result(setup_row(), TestOutcome::passed(), std::nullopt, ""),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\" }\n"}},
        {"passed_with_time",
         {result(setup_row(), TestOutcome::passed(), 317125400ns, ""),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\", \"exec_time\": 0.3171254 }\n"}},
        {"passed_output_hidden",
         {result(setup_row(), TestOutcome::passed(), std::nullopt, "hello\n"),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\" }\n"}},
        {"passed_output_shown",
         {result(setup_row(), TestOutcome::passed(), 2s, "hello\n"),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\", \"exec_time\": 2, "
          "\"stdout\": \"hello\\n\" }\n",
          true}},
        {"failed_with_output",
         {result(setup_row(), TestOutcome::failed(), std::nullopt, "\x1B[31mred\t\"x\"\n"),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", "
          "\"stdout\": \"\\u001b[31mred\\t\\\"x\\\"\\n\" }\n"}},
        {"failed_silent",
         {result(setup_row(), TestOutcome::failed(), 1ns, ""),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", "
          "\"exec_time\": 0.000000001 }\n"}},
        {"failed_invalid_utf8",
         {result(setup_row(), TestOutcome::failed(), std::nullopt,
                 "a\xFF"
                 "b"),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", "
          "\"stdout\": \"a\xEF\xBF\xBD"
          "b\" }\n"}},
        {"failed_with_message",
         {result(setup_row(), TestOutcome::failed_with_message("did not \"panic\"\nat x"), 1500ms, "out"),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", \"exec_time\": 1.5, "
          "\"stdout\": \"out\", \"message\": \"did not \\\"panic\\\"\\nat x\" }\n"}},
        {"ignored",
         {result(ignored_row(std::nullopt), TestOutcome::ignored(), std::nullopt, ""),
          "{ \"type\": \"test\", \"name\": \"slow_case\", \"event\": \"ignored\" }\n"}},
        {"ignored_with_message",
         {result(ignored_row("takes an hour"), TestOutcome::ignored(), std::nullopt, ""),
          "{ \"type\": \"test\", \"name\": \"slow_case\", \"event\": \"ignored\", "
          "\"message\": \"takes an hour\" }\n"}},
        {"time_limit_exceeded",
         {result(setup_row(), TestOutcome::time_limit_exceeded(), 123us, "slow\n"),
          "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", \"exec_time\": 0.000123, "
          "\"stdout\": \"slow\\n\", \"reason\": \"time limit exceeded\" }\n"}},
        {"measured",
         {result(case_row("bench_sum"), TestOutcome::measured({1245ns, 450ns, 62250ns}), 3s, "ignored output"),
          "{ \"type\": \"bench\", \"name\": \"bench_sum\", \"median\": 1245, \"deviation\": 450 }\n"}},
        {"run_finish_ok",
         {[](ReportFormatter& f) {
            RunSummary s;
            s.passed = 9;
            // The time is written in its shortest form: 2506384100 ns is 2.5063841 seconds, with
            // the trailing zeros dropped.
            s.exec_time = 2506384100ns;
            // The return value is checked inside the event, because the table body compares only
            // what was written.
            RUNNER_EXPECT(f.on_run_finish(s));
          },
          "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 9, \"failed\": 0, \"ignored\": 0, "
          "\"measured\": 0, \"filtered_out\": 0, \"exec_time\": 2.5063841 }\n"}},
        {"run_finish_failed_without_time",
         {[](ReportFormatter& f) {
            // The five counts all differ, so two members swapped by mistake would change the line.
            // The single failure makes the event "failed" and the result false, and the unset time
            // must leave out "exec_time" altogether.
            RunSummary s;
            s.passed = 8;
            s.failed = 1;
            s.ignored = 2;
            s.measured = 3;
            s.filtered_out = 4;
            RUNNER_EXPECT(!(f.on_run_finish(s)));
          },
          "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 8, \"failed\": 1, \"ignored\": 2, "
          "\"measured\": 3, \"filtered_out\": 4 }\n"}},
    }) {
  // The terminal is created anew for each row, so its text and its counters belong to this one
  // event.
  RecordingTerminal out;
  JsonReportFormatter formatter(out, row.show_output);
  row.event(formatter);
  RUNNER_EXPECT_EQ(out.text(), row.line);
  // Comparing the text alone would also accept a line written in pieces. One operation in total
  // shows that the line went out whole, which keeps a reader from seeing half an object.
  RUNNER_EXPECT_EQ(out.operations(), 1u);
  RUNNER_EXPECT_EQ(out.colour_calls(), 0u);
}

// A run with no selected cases still writes its start and finish lines and counts as a success.
// The 9 given to FakeRun comes back as "filtered_out", and 4ms is written as 0.004.
RUNNER_CASE(json_formatter_empty_selection) {
  RecordingTerminal out;
  JsonReportFormatter formatter(out);
  FakeRun run(formatter, 0, 9);
  run.start();
  RUNNER_EXPECT(run.finish(4ms));
  RUNNER_EXPECT_EQ(out.text(),
                   "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0 }\n"
                   "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, \"ignored\": 0, "
                   "\"measured\": 0, \"filtered_out\": 9, \"exec_time\": 0.004 }\n");
}

RUNNER_CASE(json_formatter_failed_write_ends_the_event) {
  // The argument is the index of the operation that fails, so 0 makes the very first write throw.
  // The error must reach the caller of the event, and nothing may have been recorded.
  RecordingTerminal out(0);
  JsonReportFormatter formatter(out);
  RUNNER_EXPECT_THROWS(IoError, [&] { formatter.on_run_start(9, std::nullopt); });
  RUNNER_EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace runner
