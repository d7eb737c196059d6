#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/terminal/colour_terminal.hpp"
#include "runner/report/report_formatter.hpp"

namespace runner {

// A case's class name and name in the JUnit document, before escaping.
struct ClassAndName {
  std::string class_name;
  std::string name;
};

// Class name and name by the case's kind: Unit names split at the last of
// their "::" separators (a single segment gets kTopLevelClass), Integration
// cases are "integration", Doc names split at their first " - " and are
// trimmed, Unknown cases are "unknown"; the name is the whole name otherwise.
ClassAndName split_class_and_name(const CaseDescriptor& descriptor);

// The class name of a Unit case whose name has no "::".
inline constexpr std::string_view kTopLevelClass = "root";

// The JUnit XML report: the declaration when the run starts, every result
// kept until the run finishes, then the rest of the document on the same
// line and one line feed. Each piece is written by its own call; never colours.
// A passing case's output is kept and written only with `show_output`. A
// listing in this format is the pretty one.
class JunitReportFormatter final : public ReportFormatter {
 public:
  explicit JunitReportFormatter(ColourTerminal& out, bool show_output = false) : out_(out), show_output_(show_output) {}
  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  void on_case_start(const CaseDescriptor&) override {}
  void on_case_timeout(const CaseDescriptor&) override {}
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override;

 private:
  // Keeps the pieces of a result's element, to be written in order when the document is.
  void keep_case(const CompletedTest& result);

  ColourTerminal& out_;
  bool show_output_;
  // The elements of the results so far, each piece as one write will write it.
  std::vector<std::string> case_pieces_;
};

}  // namespace runner
