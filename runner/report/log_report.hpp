#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "runner/report/listing_formatter.hpp"
#include "runner/report/report_formatter.hpp"

namespace runner {

// The log file of `--logfile` as a report of its own: created (or emptied)
// when built, then one line per listed case or handled result, each flushed
// at once; nothing else. Creating or writing the file throws IoError.
class LogReport final : public ReportFormatter, public ListingFormatter {
 public:
  explicit LogReport(const std::string& path);
  ~LogReport() override;
  LogReport(const LogReport&) = delete;
  LogReport& operator=(const LogReport&) = delete;

  void on_discovery_start() override {}
  // "<kind> <name>".
  void on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) override;
  void on_discovery_finish(const DiscoverySummary&) override {}

  void on_run_start(std::size_t, std::optional<std::uint64_t>) override {}
  void on_case_start(const CaseDescriptor&) override {}
  void on_case_timeout(const CaseDescriptor&) override {}
  // The result word (with the message of a failure or of an ignored case),
  // the name, and " <S.SSSs>" when the case was timed.
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override { return summary.succeeded(); }

 private:
  void write_line(std::string_view line);

  std::FILE* file_;
};

}  // namespace runner
