#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/report/colour_terminal.hpp"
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
class JunitReportFormatter final : public ReportFormatter {
 public:
  explicit JunitReportFormatter(ColourTerminal& out) : out_(out) {}
  // A listing in this format is the pretty one; these are never called.
  void on_discovery_start() override {}
  void on_case_discovered(const CaseDescriptor&, std::string_view) override {}
  void on_discovery_finish(const DiscoverySummary&) override {}
  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  void on_case_start(const CaseDescriptor&) override {}
  void on_case_timeout(const CaseDescriptor&) override {}
  void on_case_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                      std::optional<Duration> exec_time, std::string_view captured_output,
                      const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override;

 private:
  // A result kept until the document is written. Its captured output is
  // kept only when the document shows it, and then already in CDATA form,
  // so each output is copied once.
  struct BufferedResult {
    CaseDescriptor descriptor;
    TestOutcome outcome;
    Duration time{0};
    std::string output_cdata;
  };

  void write_case(const BufferedResult& result);

  ColourTerminal& out_;
  std::vector<BufferedResult> buffered_results_;
};

}  // namespace runner
