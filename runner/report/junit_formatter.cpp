/*
 * Turns the results of a run into one JUnit XML document. The declaration goes out when the run
 * starts; each result then becomes escaped text pieces held in case_pieces_, and the finish writes
 * the suite's opening tag, those pieces and the closing tags. The pieces have to wait because the
 * suite's tag stands before them and carries totals that only the final summary has. Ignored cases
 * get no element and show only in the skipped count.
 */
#include "runner/report/junit_formatter.hpp"

#include <utility>

#include "runner/report/seconds_text.hpp"
#include "runner/report/xml_text.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

// The result is a view into `text` and lives no longer than it does. Blank text returns early,
// since npos can't serve as a start for substr.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Whether the captured output of a result with this outcome is written.
bool shows_output(TestOutcome::Kind kind, bool show_output) {
  switch (kind) {
    case TestOutcome::Kind::Passed: return show_output;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: return true;
    // A case over its time limit lands here, so its output isn't written even with show_output.
    default: return false;
  }
}

}  // namespace

ClassAndName split_class_and_name(const CaseDescriptor& d) {
  const std::string_view name = d.name;
  switch (d.case_kind) {
    case CaseKind::Unit: {
      // Separators are found from the left, as splitting at every "::" does.
      std::size_t last_start = std::string_view::npos;
      // Stepping two characters past each match keeps matches from overlapping. "a:::b" matches at
      // 1 only and gives "a" and ":b"; a search from the right would match at 2 and give "a:" and
      // "b".
      for (std::size_t at = name.find("::"); at != std::string_view::npos; at = name.find("::", at + 2)) {
        last_start = at;
      }
      if (last_start == std::string_view::npos) return {std::string(kTopLevelClass), std::string(name)};
      return {std::string(name.substr(0, last_start)), std::string(name.substr(last_start + 2))};
    }
    case CaseKind::Integration: return {"integration", std::string(name)};
    case CaseKind::Doc: {
      const std::size_t dash = name.find(" - ");
      // A documentation case is named "<file> - <item>"; a name without the
      // separator serves as both.
      if (dash == std::string_view::npos) return {std::string(trim(name)), std::string(trim(name))};
      // The 3 is the length of " - ". Only the first separator splits, so "a - b - c" gives "a"
      // and "b - c".
      return {std::string(trim(name.substr(0, dash))), std::string(trim(name.substr(dash + 3)))};
    }
    case CaseKind::Unknown: break;
  }
  return {"unknown", std::string(name)};
}

void JunitReportFormatter::on_run_start(std::size_t /*case_count*/, std::optional<std::uint64_t> /*shuffle_seed*/) {
  out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

void JunitReportFormatter::on_case_result(const CompletedTest& result, const RunSummary& /*summary*/) {
  keep_case(result);
}

bool JunitReportFormatter::on_run_finish(const RunSummary& summary) {
  out_.write("<testsuites>");
  out_.write(concat({R"(<testsuite name="test" package="test" id="0" errors="0" failures=")",
                     std::to_string(summary.failed), R"(" tests=")", std::to_string(summary.total), R"(" skipped=")",
                     std::to_string(summary.ignored), R"(" >)"}));
  // The member is emptied before the pieces are written, so they are gone from the formatter even
  // if a write throws part way.
  const std::vector<std::string> pieces = std::exchange(case_pieces_, {});
  for (const std::string& piece : pieces) out_.write(piece);
  out_.write("<system-out/>");
  out_.write("<system-err/>");
  out_.write("</testsuite>");
  out_.write("</testsuites>");
  out_.write("\n");
  return summary.succeeded();
}

void JunitReportFormatter::keep_case(const CompletedTest& result) {
  if (result.outcome.kind == TestOutcome::Kind::Ignored) return;
  const ClassAndName split = split_class_and_name(result.descriptor);
  const std::string name = escape_xml_attribute(split.name);

  if (result.outcome.kind == TestOutcome::Kind::Measured) {
    // The time of a benchmark is the total of its samples, in nanoseconds.
    case_pieces_.push_back(concat(
        {R"(<testcase classname="benchmark::)", escape_xml_attribute(split.class_name), R"(" name=")", name,
         R"(" time=")", shortest_decimal(static_cast<double>(result.outcome.samples.total.count())), R"(" />)"}));
    return;
  }

  // A result without a time is written as 0. The tag is left unclosed here, because the code below
  // ends it with either "/>" or ">".
  std::string start = concat({R"(<testcase classname=")", escape_xml_attribute(split.class_name), R"(" name=")", name,
                              R"(" time=")", seconds_text(result.exec_time.value_or(Duration{0})), "\""});
  // Empty output counts as none, so a passing case that printed nothing keeps the self-closing
  // form even with show_output.
  const bool output = !result.captured_output.empty() && shows_output(result.outcome.kind, show_output_);
  if (result.outcome.kind == TestOutcome::Kind::Passed && !output) {
    case_pieces_.push_back(std::move(start));
    case_pieces_.push_back("/>");
    return;
  }
  start += '>';
  case_pieces_.push_back(std::move(start));
  switch (result.outcome.kind) {
    case TestOutcome::Kind::Failed: case_pieces_.push_back(R"(<failure type="assert"/>)"); break;
    case TestOutcome::Kind::FailedWithMessage:
      case_pieces_.push_back(
          concat({R"(<failure message=")", escape_xml_attribute(result.outcome.message), R"(" type="assert"/>)"}));
      break;
    case TestOutcome::Kind::TimeLimitExceeded: case_pieces_.push_back(R"(<failure type="timeout"/>)"); break;
    // A passing case with output to show comes through here: it needs the open element but no
    // failure inside it.
    default: break;
  }
  if (output) {
    case_pieces_.push_back("<system-out>");
    case_pieces_.push_back(to_cdata(result.captured_output));
    case_pieces_.push_back("</system-out>");
  }
  case_pieces_.push_back("</testcase>");
}

}  // namespace runner
