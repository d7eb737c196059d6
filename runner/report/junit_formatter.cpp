#include "runner/report/junit_formatter.hpp"

#include <utility>

#include "runner/report/seconds_text.hpp"
#include "runner/report/xml_text.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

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
      return {std::string(trim(name.substr(0, dash))), std::string(trim(name.substr(dash + 3)))};
    }
    case CaseKind::Unknown: break;
  }
  return {"unknown", std::string(name)};
}

void JunitReportFormatter::on_run_start(std::size_t case_count, std::optional<std::uint64_t> /*shuffle_seed*/) {
  buffered_results_.reserve(case_count);
  out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

void JunitReportFormatter::on_case_result(const CompletedTest& result, const RunSummary& /*summary*/) {
  BufferedResult& kept = buffered_results_.emplace_back(
      BufferedResult{result.descriptor, result.outcome, result.exec_time.value_or(Duration{0}), {}});
  if (!result.captured_output.empty() && shows_output(result.outcome.kind, show_output_)) {
    append_cdata(kept.output_cdata, result.captured_output);
  }
}

bool JunitReportFormatter::on_run_finish(const RunSummary& summary) {
  out_.write("<testsuites>");
  out_.write(concat({R"(<testsuite name="test" package="test" id="0" errors="0" failures=")",
                     std::to_string(summary.failed), R"(" tests=")", std::to_string(summary.total),
                     R"(" skipped=")", std::to_string(summary.ignored), R"(" >)"}));
  std::vector<BufferedResult> results = std::exchange(buffered_results_, {});
  for (const BufferedResult& result : results) write_case(result);
  out_.write("<system-out/>");
  out_.write("<system-err/>");
  out_.write("</testsuite>");
  out_.write("</testsuites>");
  out_.write("\n");
  return summary.failed == 0;
}

void JunitReportFormatter::write_case(const BufferedResult& result) {
  if (result.outcome.kind == TestOutcome::Kind::Ignored) return;
  const ClassAndName split = split_class_and_name(result.descriptor);
  const std::string name = escape_xml_attribute(split.name);

  if (result.outcome.kind == TestOutcome::Kind::Measured) {
    // The time of a benchmark is the total of its samples, in nanoseconds.
    out_.write(concat({R"(<testcase classname="benchmark::)", escape_xml_attribute(split.class_name),
                       R"(" name=")", name, R"(" time=")",
                       shortest_decimal(static_cast<double>(result.outcome.samples.total.count())), R"(" />)"}));
    return;
  }

  std::string start = concat({R"(<testcase classname=")", escape_xml_attribute(split.class_name), R"(" name=")",
                               name, R"(" time=")", seconds_text(result.time), "\""});
  if (result.outcome.kind == TestOutcome::Kind::Passed && result.output_cdata.empty()) {
    out_.write(start);
    out_.write("/>");
    return;
  }
  start += '>';
  out_.write(start);
  switch (result.outcome.kind) {
    case TestOutcome::Kind::Failed: out_.write(R"(<failure type="assert"/>)"); break;
    case TestOutcome::Kind::FailedWithMessage:
      out_.write(concat({R"(<failure message=")", escape_xml_attribute(result.outcome.message), R"(" type="assert"/>)"}));
      break;
    case TestOutcome::Kind::TimeLimitExceeded: out_.write(R"(<failure type="timeout"/>)"); break;
    default: break;
  }
  if (!result.output_cdata.empty()) {
    out_.write("<system-out>");
    out_.write(result.output_cdata);
    out_.write("</system-out>");
  }
  out_.write("</testcase>");
}

}  // namespace runner
