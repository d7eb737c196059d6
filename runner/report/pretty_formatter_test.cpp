/*
 * Drives the formatter with hand-made events and compares the exact text, blank lines included. A
 * recording terminal stands in for the screen: it gives the output as plain text, as text with
 * colour marks, or as a count of operations. The cases go from whole runs to single result lines,
 * then to time annotations, the closing sections and the listing. Some send events straight to the
 * formatter, others go through a fake run that keeps the summary, and those that skip the start
 * event expect no "running" line.
 */
#include "runner/report/pretty_formatter.hpp"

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

// The formatter is built without colour and as parallel, so label and word arrive together when a
// case finishes.
RUNNER_CASE(pretty_formatter_all_nine_pass) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  RUNNER_EXPECT(run_nine(formatter));

  std::vector<std::string> expected = {"", "running 9 tests"};
  // Lines are expected in the order the cases finish, which in a parallel run need not be the
  // order they were listed in.
  for (std::string_view name : kFinishOrder) expected.push_back("test " + std::string(name) + " ... ok");
  expected.push_back("");
  expected.push_back("test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s");
  expected.push_back("");
  RUNNER_EXPECT_EQ(out.text(), lines(expected));
}

// One failing case turns the returned flag to false and adds the closing section; the other eight
// lines stay as they were.
RUNNER_CASE(pretty_formatter_setup_fails) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  RUNNER_EXPECT(!(run_nine(formatter, "golden_setup")));

  std::vector<std::string> expected = {"", "running 9 tests"};
  for (std::string_view name : kFinishOrder) {
    expected.push_back("test " + std::string(name) + (name == "golden_setup" ? " ... FAILED" : " ... ok"));
  }
  // "failures:" appears twice: the first heads the captured output, the second the list of names.
  // The blank lines between them are part of the format.
  std::vector<std::string> tail = {
      "",
      "failures:",
      "",
      "---- golden_setup stdout ----",
      "",
      "thread 'golden_setup' (4242) failed at tests/golden_kivo/cases.cpp:188:4:",
      "exit code of setup: expected 0, got 1",
      "note: run with `BACKTRACE=1` environment variable to display a backtrace",
      "",
      "",
      "failures:",
      "    golden_setup",
      "",
      "test result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s",
      ""};
  expected.insert(expected.end(), tail.begin(), tail.end());
  RUNNER_EXPECT_EQ(out.text(), lines(expected));
}

// Checks the output after each event, since the final text alone could not tell whether the label
// was written before or after the case ran.
RUNNER_CASE(pretty_formatter_serial_run_shows_the_label_before_the_case_runs) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, false, std::nullopt);
  RunSummary summary;
  CaseDescriptor setup = case_row("golden_setup");
  formatter.on_run_start(2, std::nullopt);
  formatter.on_case_start(setup);
  // The text stops after "... " without a newline, so the result word can complete the line.
  RUNNER_EXPECT_EQ(out.text(), "\nrunning 2 tests\ntest golden_setup ... ");
  formatter.on_case_result(CompletedTest{0, setup, TestOutcome::passed(), std::nullopt, ""}, summary);
  RUNNER_EXPECT_EQ(out.text(), "\nrunning 2 tests\ntest golden_setup ... ok\n");

  // For an ignored case the label also comes at the start event, and the message follows the word
  // on the same line.
  CaseDescriptor ignored = case_row("golden_slow");
  ignored.ignore = true;
  ignored.ignore_message = "needs network";
  formatter.on_case_start(ignored);
  formatter.on_case_result(CompletedTest{0, ignored, TestOutcome::ignored(), std::nullopt, ""}, summary);
  RUNNER_EXPECT_EQ(out.text(),
                   "\nrunning 2 tests\ntest golden_setup ... ok\ntest golden_slow ... ignored, needs network\n");
}

// Without colour a result line reaches the terminal in one write (a
// parallel line with its label); with colour the word goes out between its
// colour switches, and the plain pieces around it are joined.
RUNNER_CASE(pretty_formatter_result_line_takes_as_few_writes_as_colour_allows) {
  struct Row {
    bool colour;
    bool parallel;
    std::size_t operations;
    std::string marked;
  };
  // The five operations of the coloured parallel row are the label, the colour switch, the word,
  // the reset and the newline. The serial row has no label to write here and needs four.
  for (const Row& row :
       {Row{false, true, 1, "test golden_setup ... ok\n"}, Row{false, false, 1, "ok\n"},
        Row{true, true, 5, "test golden_setup ... <green>ok</>\n"}, Row{true, false, 4, "<green>ok</>\n"}}) {
    RecordingTerminal out;
    PrettyFormatter formatter(out, row.colour, row.parallel, std::nullopt);
    // No start event is sent, so the serial rows hold only the end of the line.
    formatter.on_case_result(CompletedTest{0, case_row("golden_setup"), TestOutcome::passed(), std::nullopt, ""},
                             RunSummary{});
    RUNNER_EXPECT_EQ(out.marked(), row.marked);
    RUNNER_EXPECT_EQ(out.operations(), row.operations, row.marked);
  }
}

// A label at the start event would be left hanging while other cases report. The timeout warning
// is a full line that names its case, so it can go out at any moment.
RUNNER_CASE(pretty_formatter_parallel_run_writes_nothing_before_a_result_except_the_warning) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  CaseDescriptor setup = case_row("golden_setup");
  formatter.on_case_start(setup);
  RUNNER_EXPECT_EQ(out.text(), "");
  formatter.on_case_timeout(setup);
  RUNNER_EXPECT_EQ(out.text(), "test golden_setup has been running for over 60 seconds\n");
}

// A descriptor and an outcome with the whole line they should give, label included.
struct LabelRow {
  CaseDescriptor descriptor;
  TestOutcome outcome;
  std::string expected;
};

// Works on its own copy and returns it, so a table row can set flags inside its initialiser
// without touching another row.
CaseDescriptor with(CaseDescriptor d, auto change) {
  change(d);
  return d;
}

// The rows fix which mode wins when a descriptor has several flags, and that a failure's message
// stays out of the result line.
RUNNER_TABLE_CASE(
    pretty_formatter_label_result_line, LabelRow,
    {
        {"plain", {case_row("a"), TestOutcome::passed(), "test a ... ok\n"}},
        {"failed", {case_row("a"), TestOutcome::failed(), "test a ... FAILED\n"}},
        {"failed_with_message", {case_row("a"), TestOutcome::failed_with_message("boom"), "test a ... FAILED\n"}},
        {"time_limit",
         {case_row("a"), TestOutcome::time_limit_exceeded(), "test a ... FAILED (time limit exceeded)\n"}},
        {"ignored",
         {with(case_row("a"), [](auto& d) { d.ignore = true; }), TestOutcome::ignored(), "test a ... ignored\n"}},
        {"ignored_with_message",
         {with(case_row("a"),
               [](auto& d) {
                 d.ignore = true;
                 d.ignore_message = "slow";
                 // The expected failure is set on purpose: the ignore flag must keep "should
                 // panic" out of the label.
                 d.expected_failure = ExpectedFailure::any();
               }),
          TestOutcome::ignored(), "test a ... ignored, slow\n"}},
        {"should_panic_any",
         {with(case_row("a"), [](auto& d) { d.expected_failure = ExpectedFailure::any(); }), TestOutcome::passed(),
          "test a - should panic ... ok\n"}},
        {"should_panic_containing",
         {with(case_row("a"),
               [](auto& d) {
                 // The text to look for is not shown, and "should panic" must win over the
                 // build-only flag set next to it.
                 d.expected_failure = ExpectedFailure::containing("x");
                 d.build_only = true;
               }),
          TestOutcome::passed(), "test a - should panic ... ok\n"}},
        {"compile_fail",
         {with(case_row("a"),
               [](auto& d) {
                 // With both build flags set the label must read "compile fail", not "compile".
                 d.expects_build_failure = true;
                 d.build_only = true;
               }),
          TestOutcome::passed(), "test a - compile fail ... ok\n"}},
        {"compile",
         {with(case_row("a"), [](auto& d) { d.build_only = true; }), TestOutcome::passed(),
          "test a - compile ... ok\n"}},
    }) {
  // Both modes must end in the same text: serial writes the label at the start event, parallel at
  // the result event.
  for (bool parallel : {false, true}) {
    RecordingTerminal out;
    PrettyFormatter formatter(out, false, parallel, std::nullopt);
    formatter.on_case_start(row.descriptor);
    // A time of 5ms is passed but no limits were configured, so no annotation may appear in the
    // expected lines.
    formatter.on_case_result(CompletedTest{0, row.descriptor, row.outcome, 5ms, ""}, RunSummary{});
    RUNNER_EXPECT_EQ(out.text(), row.expected, (parallel ? "parallel" : "serial"));
  }
}

RUNNER_CASE(pretty_formatter_start_line_counts_and_seed) {
  struct Row {
    std::size_t count;
    std::optional<std::uint64_t> seed;
    std::string expected;
  };
  // The rows cover the singular for 1, the plural for 0, and the largest 64-bit seed, which would
  // come out wrong if it were printed as a signed number.
  for (const Row& row : {Row{1, std::nullopt, "\nrunning 1 test\n"}, Row{0, std::nullopt, "\nrunning 0 tests\n"},
                         Row{9, 18446744073709551615ULL, "\nrunning 9 tests (shuffle seed: 18446744073709551615)\n"}}) {
    RecordingTerminal out;
    PrettyFormatter formatter(out, false, true, std::nullopt);
    formatter.on_run_start(row.count, row.seed);
    RUNNER_EXPECT_EQ(out.text(), row.expected);
  }
}

// Nothing runs and nine cases are filtered out; such a run still counts as a success and has no
// closing section.
RUNNER_CASE(pretty_formatter_empty_run_reports_filtered_out) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  FakeRun run(formatter, 0, 9);
  run.start();
  // Times in the summary line have two decimals, so 3ms shows as 0.00s.
  RUNNER_EXPECT(run.finish(3ms));
  RUNNER_EXPECT_EQ(out.text(),
                   "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; "
                   "finished in 0.00s\n\n");
}

// Without a run time the "finished in" part is left out together with its semicolon. Ignored and
// measured cases do not make the run fail.
RUNNER_CASE(pretty_formatter_summary_without_run_time) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  RunSummary summary;
  summary.passed = 2;
  summary.ignored = 1;
  summary.measured = 3;
  RUNNER_EXPECT(formatter.on_run_finish(summary));
  RUNNER_EXPECT_EQ(out.text(), "\ntest result: ok. 2 passed; 0 failed; 1 ignored; 3 measured; 0 filtered out\n\n");
}

struct TimeRow {
  CaseKind kind;
  Duration time;
  std::string expected;  // the annotation as marked text
};

// Times lie at or near the limits of each kind, because reaching a limit already counts. In
// coloured rows the space before "<" is inside the colour marks, as it is part of the annotation.
RUNNER_TABLE_CASE(pretty_formatter_time_annotation_colour_follows_the_kinds_thresholds, TimeRow,
                  {
                      {"unit_below_warn", {CaseKind::Unit, 49999999ns, " <0.050s>"}},
                      {"unit_at_warn", {CaseKind::Unit, 50ms, "<yellow> <0.050s></>"}},
                      {"unit_at_critical", {CaseKind::Unit, 100ms, "<red> <0.100s></>"}},
                      {"integration_warn", {CaseKind::Integration, 250ms, "<yellow> <0.250s></>"}},
                      {"integration_critical", {CaseKind::Integration, 412ms, "<red> <0.412s></>"}},
                      {"doc_below_warn", {CaseKind::Doc, 999ms, " <0.999s>"}},
                      {"doc_warn", {CaseKind::Doc, 1999ms, "<yellow> <1.999s></>"}},
                      {"unknown_below_warn", {CaseKind::Unknown, 59999ms, " <59.999s>"}},
                      {"unknown_warn", {CaseKind::Unknown, 60s, "<yellow> <60.000s></>"}},
                      {"unknown_critical", {CaseKind::Unknown, 120s, "<red> <120.000s></>"}},
                  }) {
  // Unit, integration and doc limits are set here; the unknown kind has no entry, and its rows
  // expect a warning at 60s and critical at 120s.
  TimeLimits limits;
  limits.unit_limits = {50ms, 100ms};
  limits.integration_limits = {200ms, 300ms};
  limits.doctest_limits = {1s, 2s};
  RecordingTerminal out;
  // Colour is on, since the limits show only in the colour; the text is the same on either side of
  // them.
  PrettyFormatter formatter(out, true, true, limits);
  CaseDescriptor d = case_row("a");
  d.case_kind = row.kind;
  formatter.on_case_result(CompletedTest{0, d, TestOutcome::passed(), row.time, ""}, RunSummary{});
  RUNNER_EXPECT_EQ(out.marked(), "test a ... <green>ok</>" + row.expected + "\n");
}

// An annotation needs both configured limits and a measured time. Each half of the test leaves out
// one of the two.
RUNNER_CASE(pretty_formatter_no_annotation_without_thresholds_or_time) {
  RecordingTerminal without_limits;
  PrettyFormatter a(without_limits, false, true, std::nullopt);
  a.on_case_result(CompletedTest{0, case_row("a"), TestOutcome::passed(), 5s, ""}, RunSummary{});
  RUNNER_EXPECT_EQ(without_limits.text(), "test a ... ok\n");

  RecordingTerminal without_time;
  PrettyFormatter b(without_time, false, true, TimeLimits{});
  b.on_case_result(CompletedTest{0, case_row("a"), TestOutcome::passed(), std::nullopt, ""}, RunSummary{});
  RUNNER_EXPECT_EQ(without_time.text(), "test a ... ok\n");
}

// Neither case printed anything, so no output block appears and the first "successes:" heading is
// followed directly by the list of names. That list is sorted, which puts golden_deliver before
// golden_setup although it finished second.
RUNNER_CASE(pretty_formatter_show_output_lists_silent_successes_by_name_only) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt, true);
  FakeRun run(formatter, 2);
  run.start();
  run.result({case_row("golden_setup"), TestOutcome::passed()});
  run.result({case_row("golden_deliver"), TestOutcome::passed()});
  run.finish(std::nullopt);
  RUNNER_EXPECT_EQ(out.text(),
                   "\nrunning 2 tests\ntest golden_setup ... ok\ntest golden_deliver ... ok\n"
                   "\nsuccesses:\n\nsuccesses:\n    golden_deliver\n    golden_setup\n"
                   "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

// Passing output comes first whatever the order of results, and each section closes with its own
// list of names.
RUNNER_CASE(pretty_formatter_show_output_puts_successes_before_failures) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt, true);
  FakeRun run(formatter, 2);
  run.result({case_row("p"), TestOutcome::passed(), "said hi\n"});
  // This output has no final newline, so one blank line fewer follows it than follows "said hi\n"
  // in the section above.
  run.result({case_row("f"), TestOutcome::failed(), "said bye"});
  run.finish(std::nullopt);
  RUNNER_EXPECT_EQ(out.text(),
                   "test p ... ok\ntest f ... FAILED\n"
                   "\nsuccesses:\n\n---- p stdout ----\nsaid hi\n\n\nsuccesses:\n    p\n"
                   "\nfailures:\n\n---- f stdout ----\nsaid bye\n\nfailures:\n    f\n"
                   "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

// Two orders meet in one section: output blocks follow the order in which results were handled (b,
// Z, a), while the names are sorted. Failures without output get no block but are still named.
RUNNER_CASE(pretty_formatter_failure_names_sort_by_bytes_while_blocks_keep_handled_order) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  FakeRun run(formatter, 5);
  run.result({case_row("golden_b"), TestOutcome::failed(), "b\n"});
  // The byte 0xC3 must sort after the ASCII letters, which holds only if bytes are compared as
  // unsigned. Likewise "G" comes before "g", and golden_a before the longer golden_ab.
  run.result({case_row("golden_\xC3\xA9"), TestOutcome::failed()});
  run.result({case_row("Golden_Z"), TestOutcome::failed(), "Z\n"});
  run.result({case_row("golden_a"), TestOutcome::failed(), "a\n"});
  run.result({case_row("golden_ab"), TestOutcome::failed()});
  run.finish(std::nullopt);
  const std::string& text = out.text();
  std::size_t section = text.find("\nfailures:\n");
  // The substr call below throws if the heading was not found, so its position is checked first.
  RUNNER_CHECK_NE(section, std::string::npos);
  RUNNER_EXPECT_EQ(text.substr(section),
                   "\nfailures:\n\n"
                   "---- golden_b stdout ----\nb\n\n"
                   "---- Golden_Z stdout ----\nZ\n\n"
                   "---- golden_a stdout ----\na\n\n"
                   "\nfailures:\n    Golden_Z\n    golden_a\n    golden_ab\n    golden_b\n    golden_\xC3\xA9\n"
                   "\ntest result: FAILED. 0 passed; 5 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

RUNNER_CASE(pretty_formatter_invalid_utf8_in_captured_output_is_replaced) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  FakeRun run(formatter, 1);
  // The stray byte 0xFF becomes one replacement character, and so does the cut-off sequence E2 82
  // as a whole. The valid text around them is unchanged.
  run.result({case_row("a"), TestOutcome::failed(), "ok \xFF then \xE2\x82 end"});
  run.finish(std::nullopt);
  RUNNER_EXPECT_NE(out.text().find("---- a stdout ----\nok \xEF\xBF\xBD then \xEF\xBF\xBD end\n"), std::string::npos,
                   out.text());
}

// The note starts right after the captured text. As "partial" has no newline of its own, the two
// share a line.
RUNNER_CASE(pretty_formatter_failed_with_message_note_is_glued_to_the_last_line) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  FakeRun run(formatter, 1);
  run.result({case_row("a"), TestOutcome::failed_with_message("returned 3"), "partial"});
  run.finish(std::nullopt);
  RUNNER_EXPECT_EQ(out.text(),
                   "test a ... FAILED\n"
                   "\nfailures:\n\n---- a stdout ----\npartialnote: returned 3\n\nfailures:\n    a\n"
                   "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

// Each listed case gives "<name>: <kind>" in the order it was reported, and the count line follows
// after a blank line.
RUNNER_CASE(pretty_formatter_listing) {
  RecordingTerminal out;
  PrettyFormatter formatter(out, false, true, std::nullopt);
  formatter.on_discovery_start();
  DiscoverySummary summary;
  for (std::string_view name : golden_names()) {
    formatter.on_case_discovered(case_row(name), "test");
    // The formatter does not count cases itself; the totals it prints are those of the summary
    // passed at the end.
    ++summary.tests;
  }
  formatter.on_discovery_finish(summary);
  std::vector<std::string> expected;
  for (std::string_view name : golden_names()) expected.push_back(std::string(name) + ": test");
  expected.push_back("");
  expected.push_back("9 tests, 0 benchmarks");
  RUNNER_EXPECT_EQ(out.text(), lines(expected));
}

RUNNER_CASE(pretty_formatter_count_line) {
  struct Row {
    std::size_t tests, benchmarks;
    std::string expected;
  };
  // A blank line comes first if either count is above zero, so benchmarks alone are enough. Only a
  // count of exactly 1 takes the singular.
  for (const Row& row : {Row{0, 0, "0 tests, 0 benchmarks\n"}, Row{1, 1, "\n1 test, 1 benchmark\n"},
                         Row{0, 2, "\n0 tests, 2 benchmarks\n"}}) {
    RecordingTerminal out;
    PrettyFormatter formatter(out, false, true, std::nullopt);
    formatter.on_discovery_finish(DiscoverySummary{row.tests, row.benchmarks, 0});
    RUNNER_EXPECT_EQ(out.text(), row.expected);
  }
}

}  // namespace
}  // namespace runner
