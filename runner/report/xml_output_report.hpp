#pragma once

#include <cstdio>
#include <string>

#include "runner/report/junit_formatter.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/terminal/colour_terminal.hpp"

namespace runner {

// A file as a terminal that never colours: created (or emptied) when built,
// each write flushed at once. Creating or writing the file throws IoError.
class FileTerminal final : public ColourTerminal {
 public:
  explicit FileTerminal(const std::string& path);
  ~FileTerminal() override;
  FileTerminal(const FileTerminal&) = delete;
  FileTerminal& operator=(const FileTerminal&) = delete;

  void write(std::string_view bytes) override;
  bool set_foreground(Colour) override { return false; }
  bool reset() override { return false; }

 private:
  std::FILE* file_;
};

// The JUnit document of a run written to a file beside the console report,
// whatever the console's format: the bytes the JUnit report writes in the same
// run. The file is created when built; creating or writing it throws IoError.
class XmlOutputReport final : public ReportFormatter {
 public:
  XmlOutputReport(const std::string& path, bool show_output) : file_(path), junit_(file_, show_output) {}

  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override {
    junit_.on_run_start(case_count, shuffle_seed);
  }
  void on_case_start(const CaseDescriptor& descriptor) override { junit_.on_case_start(descriptor); }
  void on_case_timeout(const CaseDescriptor& descriptor) override { junit_.on_case_timeout(descriptor); }
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override {
    junit_.on_case_result(result, summary);
  }
  bool on_run_finish(const RunSummary& summary) override { return junit_.on_run_finish(summary); }

 private:
  FileTerminal file_;
  JunitReportFormatter junit_;
};

}  // namespace runner
