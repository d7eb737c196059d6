/*
 * Feeds TerseFormatter made-up runs and compares what a RecordingTerminal collected with the exact
 * text expected. Whole runs go through run_nine or FakeRun, while results_text calls
 * on_case_result directly to look at the result characters and progress alone. Colour is off
 * throughout, so the expected texts are plain.
 */
#include "runner/report/terse_formatter.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/support/os_error.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::case_row;
using testing_support::FakeResult;
using testing_support::FakeRun;
using testing_support::golden_names;
using testing_support::kFailureReport;
using testing_support::kFinishOrder;
using testing_support::lines;
using testing_support::RecordingTerminal;
using testing_support::run_nine;

// Nine characters stay below the line width, so no progress follows them.
RUNNER_CASE(terse_formatter_all_nine_pass) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  RUNNER_EXPECT(run_nine(formatter));
  RUNNER_EXPECT_EQ(
      out.text(),
      lines({"", "running 9 tests", ".........",
             "test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s", ""}));
}

// The failure comes after three passes, so the open line is closed with 3/9. The five later passes
// start a fresh line, which is never filled and so shows no progress of its own.
RUNNER_CASE(terse_formatter_setup_fails_fourth) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  RUNNER_EXPECT(!(run_nine(formatter, "golden_setup")));
  RUNNER_EXPECT_EQ(
      out.text(),
      lines({"", "running 9 tests", "... 3/9", "golden_setup --- FAILED", ".....", "failures:", "",
             "---- golden_setup stdout ----", "",
             "thread 'golden_setup' (4242) failed at tests/golden_kivo/cases.cpp:188:4:",
             "exit code of setup: expected 0, got 1",
             "note: run with `BACKTRACE=1` environment variable to display a backtrace", "", "",
             "failures:", "    golden_setup", "",
             "test result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s", ""}));
}

// `pattern` has one character per result: '.' pass, 'i' ignored, 'F' failed,
// 'T' time limit exceeded. Returns the text written for the results.
std::string results_text(const std::string& pattern, std::size_t total) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  formatter.on_run_start(total, std::nullopt);
  // What the start line wrote is cut off, so that the rows hold only what the results add.
  std::size_t start = out.text().size();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    TestOutcome outcome = pattern[i] == 'i'   ? TestOutcome::ignored()
                          : pattern[i] == 'F' ? TestOutcome::failed()
                          : pattern[i] == 'T' ? TestOutcome::time_limit_exceeded()
                                              : TestOutcome::passed();
    // An empty summary will do, because on_case_result does not read it; the progress comes from
    // the formatter's own counters.
    formatter.on_case_result(CompletedTest{0, case_row("case"), outcome, 1s, ""}, RunSummary{});
  }
  return out.text().substr(start);
}

struct WrapRow {
  std::string pattern;
  std::size_t total;
  std::string expected;
};

const std::string k87(87, '.');

// The rows walk the column counter around its limit of 87. Progress follows the 87th character at
// once, not the 88th, and a second full line reports 2 * 87 = 174. A failure closes the line with
// progress only when characters stand on it, so one that comes first, after another failure or
// right after a full line adds none.
RUNNER_TABLE_CASE(terse_formatter_wrap_writes_results_and_progress, WrapRow,
                  {
                      {"short_line", {"..i.", 9, "..i."}},
                      {"full_line", {k87, 200, k87 + " 87/200\n"}},
                      {"next_line_starts_at_88", {k87 + "i", 200, k87 + " 87/200\ni"}},
                      {"two_full_lines", {k87 + k87 + "..", 200, k87 + " 87/200\n" + k87 + " 174/200\n.."}},
                      {"failure_first_needs_no_progress", {"F..", 3, "case --- FAILED\n.."}},
                      {"failure_after_results", {"...F.", 9, "... 3/9\ncase --- FAILED\n."}},
                      {"failures_in_a_row", {"FT", 2, "case --- FAILED\ncase --- FAILED\n"}},
                      {"failure_after_full_line", {k87 + "F.", 200, k87 + " 87/200\ncase --- FAILED\n."}},
                      // The failing result counts: the next full line reports 88 + 87.
                      {"failure_counts_in_progress", {"F" + k87, 200, "case --- FAILED\n" + k87 + " 88/200\n"}},
                  }) {
  RUNNER_EXPECT_EQ(results_text(row.pattern, row.total), row.expected);
}

// The warning is written straight into the open line, behind the first dot. It changes neither
// counter: the next dot is still the second result, and the failure after it closes the line with
// 2/5.
RUNNER_CASE(terse_formatter_timeout_warning_keeps_the_counters) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  formatter.on_run_start(5, std::nullopt);
  formatter.on_case_result(CompletedTest{0, case_row("a"), TestOutcome::passed(), std::nullopt, ""}, RunSummary{});
  formatter.on_case_timeout(case_row("slow"));
  formatter.on_case_result(CompletedTest{0, case_row("b"), TestOutcome::passed(), std::nullopt, ""}, RunSummary{});
  formatter.on_case_result(CompletedTest{0, case_row("slow"), TestOutcome::failed(), std::nullopt, ""}, RunSummary{});
  RUNNER_EXPECT_EQ(out.text(),
                   "\nrunning 5 tests\n.test slow has been running for over 60 seconds\n. 2/5\nslow --- FAILED\n");
}

// The third constructor argument is false here, which means a serial run.
RUNNER_CASE(terse_formatter_case_start_writes_nothing_in_serial_runs) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, false);
  formatter.on_case_start(case_row("a"));
  RUNNER_EXPECT_EQ(out.text(), "");
}

// The slow case makes the run fail and is in the failed count, but on_case_result does not add it
// to the failures section. So its name stands only on its own result line, its output "printed"
// appears nowhere, and both headings are followed by no entry.
RUNNER_CASE(terse_formatter_time_limit_failures_are_counted_but_not_listed) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  FakeRun run(formatter, 2);
  run.start();
  run.result({case_row("a"), TestOutcome::passed()});
  run.result({case_row("slow"), TestOutcome::time_limit_exceeded(), "printed\n", 2s});
  RUNNER_EXPECT(!(run.finish(2s)));
  RUNNER_EXPECT_EQ(
      out.text(),
      "\nrunning 2 tests\n. 1/2\nslow --- FAILED\n"
      "\nfailures:\n\nfailures:\n"
      "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 2.00s\n\n");
}

// The message comes after the result line, and only if the ignored case has one. The second row
// has none and must end with the result line. Ignored cases do not fail a run, so finish returns
// true, and without a duration the "finished in" part is left out.
RUNNER_CASE(terse_formatter_single_ignored_case_shows_its_message) {
  CaseDescriptor ignored = case_row("golden_slow");
  ignored.ignore = true;
  ignored.ignore_message = "needs network";
  CaseDescriptor silent = case_row("golden_quiet");
  silent.ignore = true;
  struct Row {
    CaseDescriptor descriptor;
    std::size_t total;
    std::string tail;
  };
  for (const Row& row : {Row{ignored, 1, "test: golden_slow, ignore_message: needs network\n\n"}, Row{silent, 1, ""}}) {
    RecordingTerminal out;
    TerseFormatter formatter(out, false, true);
    FakeRun run(formatter, row.total);
    run.start();
    run.result({row.descriptor, TestOutcome::ignored()});
    RUNNER_EXPECT(run.finish(std::nullopt));
    RUNNER_EXPECT_EQ(
        out.text(),
        "\nrunning 1 test\ni\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out\n\n" +
            row.tail);
  }
}

// The total announced at the start is 2, so on_case_result does not store the message at all,
// although an ignored case with a message is among the results.
RUNNER_CASE(terse_formatter_no_ignore_note_when_more_than_one_case_ran) {
  CaseDescriptor ignored = case_row("golden_slow");
  ignored.ignore = true;
  ignored.ignore_message = "needs network";
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  FakeRun run(formatter, 2);
  run.start();
  run.result({ignored, TestOutcome::ignored()});
  run.result({case_row("a"), TestOutcome::passed()});
  run.finish(std::nullopt);
  RUNNER_EXPECT_EQ(out.text().find("ignore_message"), std::string::npos);
}

// The run is never started, so the text begins with the results, and two failures in a row need no
// progress. The cases finish as b, A but the name list is sorted, with the capital first. A has
// neither output nor message and gets no block of its own. The byte C0 is never valid UTF-8 and
// becomes U+FFFD, and the note follows "y" directly because the output has no line end.
RUNNER_CASE(terse_formatter_sorted_failures_with_invalid_utf8_output) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  FakeRun run(formatter, 2);
  run.result({case_row("b"), TestOutcome::failed_with_message("bad"), "x\xC0y"});
  run.result({case_row("A"), TestOutcome::failed()});
  run.finish(std::nullopt);
  RUNNER_EXPECT_EQ(out.text(),
                   "b --- FAILED\nA --- FAILED\n"
                   "\nfailures:\n\n---- b stdout ----\nx\xEF\xBF\xBDynote: bad\n\nfailures:\n    A\n    b\n"
                   "\ntest result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

// Both the start and the finish of discovery write nothing, so even a summary of nine cases adds
// no line behind the names.
RUNNER_CASE(terse_formatter_listing_has_no_count_line) {
  RecordingTerminal out;
  TerseFormatter formatter(out, false, true);
  formatter.on_discovery_start();
  std::vector<std::string> expected;
  for (std::string_view name : golden_names()) {
    formatter.on_case_discovered(case_row(name), "test");
    expected.push_back(std::string(name) + ": test");
  }
  formatter.on_discovery_finish(DiscoverySummary{9, 0, 0});
  RUNNER_EXPECT_EQ(out.text(), lines(expected));
}

}  // namespace
}  // namespace runner
