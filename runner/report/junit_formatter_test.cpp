/*
 * Checks the JUnit report mostly as exact text: a formatter writes to a RecordingTerminal, driven
 * by run_nine or a FakeRun, and what was written is compared with a string built from document()
 * and passed_element(). A changed attribute order, space or line feed is therefore enough to fail
 * a case. The table at the end calls split_class_and_name directly, without a formatter.
 */
#include "runner/report/junit_formatter.hpp"

#include <chrono>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/support/os_error.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::case_row;
using testing_support::FakeRun;
using testing_support::kFailureReport;
using testing_support::kFinishOrder;
using testing_support::RecordingTerminal;
using testing_support::run_nine;

// Kept apart from document() because some cases also compare what has been written before the run
// finishes.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// The whole document around the testcase elements `cases`.
std::string document(std::size_t failures, std::size_t tests, std::size_t skipped, const std::string& cases) {
  // None of the counts is derived from `cases`, so a caller has to pass numbers that fit its
  // elements. Two ignored cases and one that ran are 0, 3, 2 with a single element.
  return kDeclaration + "<testsuites>" + R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" +
         std::to_string(failures) + R"(" tests=")" + std::to_string(tests) + R"(" skipped=")" +
         std::to_string(skipped) + R"(" >)" + cases + "<system-out/><system-err/></testsuite></testsuites>\n";
}

// Fits integration cases, whose class name is fixed. `name` goes in as it is, so a caller has to
// pass it already escaped.
std::string passed_element(std::string_view name, std::string_view time = "0") {
  return R"(<testcase classname="integration" name=")" + std::string(name) + R"(" time=")" + std::string(time) +
         R"("/>)";
}

// The elements are expected in kFinishOrder, because the formatter keeps results in the order they
// arrive.
RUNNER_CASE(junit_formatter_all_nine_pass) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out);
  RUNNER_EXPECT(run_nine(formatter));
  std::string cases;
  for (std::string_view name : kFinishOrder) cases += passed_element(name);
  RUNNER_EXPECT_EQ(out.text(), document(0, 9, 0, cases));
  RUNNER_EXPECT_EQ(out.colour_calls(), 0u);
}

// The failed case keeps its place among the passing ones, and its output appears although
// show_output is off.
RUNNER_CASE(junit_formatter_setup_fails) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out);
  RUNNER_EXPECT(!(run_nine(formatter, "golden_setup")));
  std::string cases;
  for (std::string_view name : kFinishOrder) {
    if (name != "golden_setup") {
      cases += passed_element(name);
      continue;
    }
    // Each line feed of the output ends a CDATA section, stands outside it as &#xA; and is
    // followed by a new section. The empty first and last sections come from output that begins
    // and ends with a line feed.
    cases += R"(<testcase classname="integration" name="golden_setup" time="0"><failure type="assert"/>)"
             "<system-out><![CDATA[]]>&#xA;"
             "<![CDATA[thread 'golden_setup' (4242) failed at tests/golden_kivo/cases.cpp:188:4:]]>&#xA;"
             "<![CDATA[exit code of setup: expected 0, got 1]]>&#xA;"
             "<![CDATA[note: run with `BACKTRACE=1` environment variable to display a backtrace]]>&#xA;"
             "<![CDATA[]]></system-out></testcase>";
  }
  RUNNER_EXPECT_EQ(out.text(), document(1, 9, 0, cases));
}

// A failure with output, a timeout warning and a pass must all leave the written text unchanged
// until the finish. Afterwards the first line feed is also the last character, which shows that
// the whole document is on one line.
RUNNER_CASE(junit_formatter_declaration_first_then_nothing_until_the_run_finishes) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out);
  FakeRun run(formatter, 2);
  run.start();
  RUNNER_EXPECT_EQ(out.text(), kDeclaration);
  run.result({case_row("a"), TestOutcome::failed(), "printed"});
  formatter.on_case_timeout(case_row("b"));
  run.result({case_row("b"), TestOutcome::passed()});
  RUNNER_EXPECT_EQ(out.text(), kDeclaration);
  RUNNER_EXPECT(!(run.finish(1s)));
  RUNNER_EXPECT_EQ(out.text().find('\n'), out.text().size() - 1);
}

// A run without cases still gives a complete suite with zero counts, and it succeeds. The 9 given
// to FakeRun shows in none of the suite's counts.
RUNNER_CASE(junit_formatter_empty_selection) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out);
  FakeRun run(formatter, 0, 9);
  run.start();
  RUNNER_EXPECT(run.finish(1ms));
  RUNNER_EXPECT_EQ(out.text(), document(0, 0, 0, ""));
}

// The quiet case printed nothing, so its element is the short form in both passes; only the loud
// one changes with the flag.
RUNNER_CASE(junit_formatter_output_of_passing_cases_only_with_show_output) {
  for (bool show_output : {false, true}) {
    auto note = runner::note("show_output: ", show_output);
    RecordingTerminal out;
    JunitReportFormatter formatter(out, show_output);
    FakeRun run(formatter, 2);
    run.start();
    run.result({case_row("loud"), TestOutcome::passed(), "said <?this?>\n"});
    run.result({case_row("quiet"), TestOutcome::passed()});
    RUNNER_EXPECT(run.finish(1s));
    // The output is cut between "<" and "?", so that no section holds "<?" whole. Its final line
    // feed leaves an empty section at the end.
    const std::string loud =
        show_output ? R"(<testcase classname="integration" name="loud" time="0">)"
                      "<system-out><![CDATA[said <]]><![CDATA[?this?>]]>&#xA;<![CDATA[]]></system-out></testcase>"
                    : passed_element("loud");
    RUNNER_EXPECT_EQ(out.text(), document(0, 2, 0, loud + passed_element("quiet")));
  }
}

// Three results, two of them ignored, give tests 3 and skipped 2 but one element. The message
// "later" doesn't reach the document.
RUNNER_CASE(junit_formatter_ignored_cases_are_only_counted_as_skipped) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out);
  FakeRun run(formatter, 3);
  run.start();
  CaseDescriptor ignored = case_row("ignored_one");
  ignored.ignore = true;
  ignored.ignore_message = "later";
  run.result({ignored, TestOutcome::ignored()});
  run.result({case_row("ran"), TestOutcome::passed()});
  run.result({case_row("ignored_two"), TestOutcome::ignored()});
  RUNNER_EXPECT(run.finish(1s));
  RUNNER_EXPECT_EQ(out.text(), document(0, 3, 2, passed_element("ran")));
}

// show_output is on, yet the text "never shown" of the timed-out case stays out: the flag matters
// to passing cases only. The timeout does count among the 3 failures.
RUNNER_CASE(junit_formatter_failure_forms) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out, true);
  FakeRun run(formatter, 4);
  run.start();
  run.result({case_row("silent"), TestOutcome::failed(), "", 1500ms});
  // XML 1.0 doesn't allow the character 0x1B, so U+FFFD (bytes EF BF BD) is expected in its place,
  // while the "[0m" after it stays.
  run.result({case_row("message"), TestOutcome::failed_with_message("no \"panic\"\n & <that>"), "out\x1B[0m"});
  run.result({case_row("slow"), TestOutcome::time_limit_exceeded(), "never shown", 2s});
  // One nanosecond has to come out as 0.000000001, neither rounded to zero nor in exponent form.
  run.result({case_row("fast"), TestOutcome::passed(), "", 1ns});
  RUNNER_EXPECT(!(run.finish(1s)));
  // In the message the quotes, the line feed, "&" and "<" become references, while ">" stays as it
  // is.
  RUNNER_EXPECT_EQ(
      out.text(),
      document(3, 4, 0,
               R"(<testcase classname="integration" name="silent" time="1.5"><failure type="assert"/></testcase>)"
               R"(<testcase classname="integration" name="message" time="0">)"
               R"(<failure message="no &quot;panic&quot;&#xA; &amp; &lt;that>" type="assert"/>)"
               "<system-out><![CDATA[out\xEF\xBF\xBD[0m]]></system-out></testcase>"
               R"(<testcase classname="integration" name="slow" time="2"><failure type="timeout"/></testcase>)" +
                   passed_element("fast", "0.000000001")));
}

// The time is the samples' total, 62250, left in nanoseconds; the 3s execution time isn't used.
// The name splits as for a unit case, and the class part "sums" gets the prefix "benchmark::".
RUNNER_CASE(junit_formatter_benchmark_element) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out);
  FakeRun run(formatter, 1);
  run.start();
  CaseDescriptor bench = case_row("sums::add");
  bench.case_kind = CaseKind::Unit;
  run.result({bench, TestOutcome::measured({1245ns, 450ns, 62250ns}), "", 3s});
  RUNNER_EXPECT(run.finish(1s));
  RUNNER_EXPECT_EQ(out.text(),
                   document(0, 1, 0, R"(<testcase classname="benchmark::sums" name="add" time="62250" />)"));
}

// The name of a case goes through the same escaping as a failure message, including the
// replacement of 0x1B by U+FFFD.
RUNNER_CASE(junit_formatter_names_are_escaped_and_mended) {
  RecordingTerminal out;
  JunitReportFormatter formatter(out);
  FakeRun run(formatter, 1);
  run.start();
  CaseDescriptor odd = case_row("a\"b<c&d\x1B");
  run.result({odd, TestOutcome::passed()});
  RUNNER_EXPECT(run.finish(1s));
  RUNNER_EXPECT_EQ(out.text(), document(0, 1, 0, passed_element("a&quot;b&lt;c&amp;d\xEF\xBF\xBD")));
}

RUNNER_CASE(junit_formatter_failed_write_stops_the_document) {
  // Operation 0 is the declaration, 1 "<testsuites>", 2 the suite tag.
  RecordingTerminal out(2);
  JunitReportFormatter formatter(out);
  FakeRun run(formatter, 1);
  run.start();
  run.result({case_row("a"), TestOutcome::passed()});
  // The exception of the failed suite tag leaves through the finish and ends the writing there, so
  // neither the kept element nor a closing tag follows.
  RUNNER_EXPECT_THROWS(IoError, [&] { run.finish(1s); });
  RUNNER_EXPECT_EQ(out.text(), kDeclaration + "<testsuites>");
}

struct SplitRow {
  CaseKind kind;
  const char* name;
  const char* class_name;
  const char* short_name;
};

// The unit rows pin down where separators are found. "a::::b" matches at 1 and at 3, so the class
// is the first three characters, "a::", and the name is "b". A trailing "::" leaves an empty name.
RUNNER_TABLE_CASE(junit_formatter_split_class_and_name_by_kind, SplitRow,
                  {
                      {"unit_path", {CaseKind::Unit, "config::tests::parses", "config::tests", "parses"}},
                      {"unit_single_segment", {CaseKind::Unit, "parses", "root", "parses"}},
                      {"unit_empty_segment", {CaseKind::Unit, "a::::b", "a::", "b"}},
                      {"unit_three_colons", {CaseKind::Unit, "a:::b", "a", ":b"}},
                      {"unit_trailing_separator", {CaseKind::Unit, "a::", "a", ""}},
                      {"integration", {CaseKind::Integration, "golden_setup", "integration", "golden_setup"}},
                      {"doc", {CaseKind::Doc, " src/lib.txt - add (line 4) ", "src/lib.txt", "add (line 4)"}},
                      {"doc_first_separator", {CaseKind::Doc, "a - b - c", "a", "b - c"}},
                      {"doc_without_separator", {CaseKind::Doc, " whole ", "whole", "whole"}},
                      {"unknown", {CaseKind::Unknown, "x::y", "unknown", "x::y"}},
                  }) {
  // The kind that case_row set is replaced, since the kind alone decides which splitting rule
  // applies.
  CaseDescriptor d = case_row(row.name);
  d.case_kind = row.kind;
  ClassAndName split = split_class_and_name(d);
  RUNNER_EXPECT_EQ(split.class_name, row.class_name);
  RUNNER_EXPECT_EQ(split.name, row.short_name);
}

}  // namespace
}  // namespace runner
