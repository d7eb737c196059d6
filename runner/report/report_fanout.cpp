/*
 * Forwards run and listing events by looping over a borrowed list of reports, passing the
 * arguments on unchanged. No loop catches anything, so a report's exception goes straight to the
 * caller. Only the end of a run gives back a value, combined from the reports' answers.
 */
#include "runner/report/report_fanout.hpp"

namespace runner {

void ReportFanOut::on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  for (ReportFormatter* report : reports_) report->on_run_start(case_count, shuffle_seed);
}

void ReportFanOut::on_case_start(const CaseDescriptor& descriptor) {
  for (ReportFormatter* report : reports_) report->on_case_start(descriptor);
}

void ReportFanOut::on_case_timeout(const CaseDescriptor& descriptor) {
  for (ReportFormatter* report : reports_) report->on_case_timeout(descriptor);
}

void ReportFanOut::on_case_result(const CompletedTest& result, const RunSummary& summary) {
  for (ReportFormatter* report : reports_) report->on_case_result(result, summary);
}

bool ReportFanOut::on_run_finish(const RunSummary& summary) {
  bool success = true;
  // The call stands left of && so that it is made even when success is already false; the other
  // way round, later reports would never finish.
  for (ReportFormatter* report : reports_) success = report->on_run_finish(summary) && success;
  return success;
}

void ListingFanOut::on_discovery_start() {
  for (ListingFormatter* report : reports_) report->on_discovery_start();
}

void ListingFanOut::on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) {
  for (ListingFormatter* report : reports_) report->on_case_discovered(descriptor, kind);
}

void ListingFanOut::on_discovery_finish(const DiscoverySummary& summary) {
  for (ListingFormatter* report : reports_) report->on_discovery_finish(summary);
}

}  // namespace runner
