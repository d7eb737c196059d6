/*
 * Checks the fan-outs with fake reports that write into one shared list of strings, so a single
 * comparison shows both what each report received and how the calls interleave. The cases cover
 * the order of delivery, the stop at the first exception, and the combined success flag. One fake
 * class implements both the run and the listing interface, so the same objects serve both
 * fan-outs.
 */
#include "runner/report/report_fanout.hpp"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/support/os_error.hpp"

namespace runner {
namespace {

using testing_support::case_row;

// Notes each operation it gets as "<name> <operation>" in a shared list, or
// fails every operation when told to.
class NamedReport final : public ReportFormatter, public ListingFormatter {
 public:
  // By default the report records events and finishes with true. `success` matters only for
  // on_run_finish, and only when `fails` is false, because a failing report throws before it can
  // return.
  NamedReport(std::vector<std::string>& events, std::string name, bool fails = false, bool success = true)
      : events_(events), name_(std::move(name)), fails_(fails), success_(success) {}

  void on_discovery_start() override { note("discovery_start"); }
  void on_case_discovered(const CaseDescriptor& d, std::string_view kind) override {
    note("discovered " + std::string(d.name) + " " + std::string(kind));
  }
  void on_discovery_finish(const DiscoverySummary& s) override { note("discovery_finish " + std::to_string(s.tests)); }
  // The seed is left out of the event, so these cases check only that the count is passed on.
  void on_run_start(std::size_t count, std::optional<std::uint64_t>) override {
    note("run_start " + std::to_string(count));
  }
  void on_case_start(const CaseDescriptor& d) override { note("start " + std::string(d.name)); }
  void on_case_timeout(const CaseDescriptor& d) override { note("timeout " + std::string(d.name)); }
  void on_case_result(const CompletedTest& r, const RunSummary& s) override {
    note("result " + std::string(r.descriptor.name) + " " + r.captured_output + " " +
         std::to_string(s.current_test_count()));
  }
  bool on_run_finish(const RunSummary&) override {
    note("finish");
    return success_;
  }

 private:
  // Throws before it records, so a failing report leaves no trace in the list.
  void note(const std::string& event) {
    if (fails_) throw IoError(std::make_error_code(std::errc::broken_pipe));
    events_.push_back(name_ + " " + event);
  }
  // Shared by the reports of a case and owned by it, so it must be declared before them.
  std::vector<std::string>& events_;
  std::string name_;
  bool fails_;
  bool success_;
};

RUNNER_CASE(report_fanout_every_operation_reaches_each_report_in_the_given_order) {
  std::vector<std::string> events;
  NamedReport a(events, "a");
  NamedReport b(events, "b");
  // A named array, because the fan-out keeps only a span over it; it has to live as long as `run`
  // does.
  const std::array<ReportFormatter*, 2> run_reports{&a, &b};
  ReportFanOut run(run_reports);
  run.on_run_start(2, std::nullopt);
  run.on_case_start(case_row("x"));
  run.on_case_timeout(case_row("x"));
  RunSummary summary;
  // Gives the summary a count of its own to pass on: it is the 1 at the end of "a result x out 1".
  summary.passed = 1;
  run.on_case_result(CompletedTest{0, case_row("x"), TestOutcome::passed(), std::nullopt, "out"}, summary);
  RUNNER_EXPECT(run.on_run_finish(summary));
  // Listed in reverse, b before a, so the expected events show that the order comes from the list
  // and not from the order of construction.
  const std::array<ListingFormatter*, 2> listing_reports{&b, &a};
  ListingFanOut listing(listing_reports);
  listing.on_discovery_start();
  listing.on_case_discovered(case_row("y"), "benchmark");
  listing.on_discovery_finish(DiscoverySummary{3, 0, 0});
  RUNNER_EXPECT_EQ(
      events, (std::vector<std::string>{"a run_start 2", "b run_start 2", "a start x", "b start x", "a timeout x",
                                        "b timeout x", "a result x out 1", "b result x out 1", "a finish", "b finish",
                                        "b discovery_start", "a discovery_start", "b discovered y benchmark",
                                        "a discovered y benchmark", "b discovery_finish 3", "a discovery_finish 3"}));
}

RUNNER_CASE(report_fanout_the_first_failure_ends_each_operation) {
  std::vector<std::string> events;
  // Placed first in both lists, so each operation meets the exception before it can reach `after`.
  NamedReport failing(events, "failing", true);
  NamedReport after(events, "after");
  const std::array<ReportFormatter*, 2> run_reports{&failing, &after};
  const std::array<ListingFormatter*, 2> listing_reports{&failing, &after};
  ReportFanOut run(run_reports);
  ListingFanOut listing(listing_reports);
  // Wrapped as functions without arguments so that one loop can check the run and listing
  // operations alike; they capture the fan-outs by reference and run only inside that loop.
  const std::vector<std::function<void()>> operations = {
      [&] { run.on_run_start(1, std::nullopt); },
      [&] { run.on_case_start(case_row("x")); },
      [&] { run.on_case_timeout(case_row("x")); },
      [&] {
        run.on_case_result(CompletedTest{0, case_row("x"), TestOutcome::passed(), std::nullopt, ""}, {});
      },
      [&] { run.on_run_finish({}); },
      [&] { listing.on_discovery_start(); },
      [&] { listing.on_case_discovered(case_row("x"), "test"); },
      [&] {
        listing.on_discovery_finish({});
      }};
  for (std::size_t i = 0; i < operations.size(); ++i) {
    {
      // The index is the position in the list above, for example 4 for on_run_finish.
      auto note = runner::note("operation ", i);
      RUNNER_EXPECT_THROWS(IoError, [&] { operations[i](); });
    }
  }
  // The failing report never records, so an entry here could only mean that `after` was called.
  RUNNER_EXPECT(events.empty());
}

// Every report finishes, and the run succeeds only when each one says so.
RUNNER_CASE(report_fanout_success_needs_every_report) {
  // Exactly one report says false in each pass: a in the first, b in the second. The first pass
  // also shows that an early false does not keep b from finishing.
  for (bool first : {false, true}) {
    std::vector<std::string> events;
    NamedReport a(events, "a", false, first);
    NamedReport b(events, "b", false, !first);
    const std::array<ReportFormatter*, 2> reports{&a, &b};
    ReportFanOut run(reports);
    auto note = runner::note("first: ", first);
    RUNNER_EXPECT(!(run.on_run_finish({})));
    RUNNER_EXPECT_EQ(events, (std::vector<std::string>{"a finish", "b finish"}));
  }
}

}  // namespace
}  // namespace runner
