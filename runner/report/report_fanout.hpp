#pragma once

#include <span>

#include "runner/report/listing_formatter.hpp"
#include "runner/report/report_formatter.hpp"

namespace runner {

// Several reports of a run as one: every operation goes to each report in
// the given order, and the first that throws ends the operation (the reports
// after it get nothing). The success flag is true only when every report's
// is. Refers to the reports and to the list of them; both must outlive it.
class ReportFanOut final : public ReportFormatter {
 public:
  explicit ReportFanOut(std::span<ReportFormatter* const> reports) : reports_(reports) {}
  void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  void on_case_start(const CaseDescriptor& descriptor) override;
  void on_case_timeout(const CaseDescriptor& descriptor) override;
  void on_case_result(const CompletedTest& result, const RunSummary& summary) override;
  bool on_run_finish(const RunSummary& summary) override;

 private:
  std::span<ReportFormatter* const> reports_;
};

// Several reports of a listing as one, in the same way as ReportFanOut.
class ListingFanOut final : public ListingFormatter {
 public:
  explicit ListingFanOut(std::span<ListingFormatter* const> reports) : reports_(reports) {}
  void on_discovery_start() override;
  void on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) override;
  void on_discovery_finish(const DiscoverySummary& summary) override;

 private:
  std::span<ListingFormatter* const> reports_;
};

}  // namespace runner
