// Throughput of the run loop over synthetic tables: many trivial cases
// (serial and with two case threads), and cases that print a lot while their
// output is captured. Report text goes to a formatter that discards it, so
// the figures are the runner's own cost.
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/run_loop.hpp"

namespace {

class NullFormatter final : public runner::ReportFormatter {
 public:
  void on_discovery_start() override {}
  void on_case_discovered(const runner::CaseDescriptor&, std::string_view) override {}
  void on_discovery_finish(const runner::DiscoverySummary&) override {}
  void on_run_start(std::size_t, std::optional<std::uint64_t>) override {}
  void on_case_start(const runner::CaseDescriptor&) override {}
  void on_case_timeout(const runner::CaseDescriptor&) override {}
  void on_case_result(const runner::CaseDescriptor&, const runner::TestOutcome&,
                      std::optional<runner::Duration>, std::string_view output,
                      const runner::RunSummary&) override {
    bytes += output.size();
  }
  bool on_run_finish(const runner::RunSummary& summary) override { return summary.failed == 0; }
  std::size_t bytes = 0;
};

// A table of `count` rows named case_00000, case_00001, ... sharing one body.
class SyntheticTable {
 public:
  SyntheticTable(std::size_t count, void (*body)()) {
    names_.reserve(count);
    rows_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::string name = std::to_string(i);
      names_.push_back("case_" + std::string(5 - std::min<std::size_t>(5, name.size()), '0') + name);
    }
    for (const std::string& name : names_) {
      runner::CaseDescriptor d;
      d.name = name;
      d.source_path = "bench";
      d.case_kind = runner::CaseKind::Unit;
      d.entry = runner::CaseEntry::plain_case(body);
      rows_.push_back(d);
    }
    for (const runner::CaseDescriptor& d : rows_) pointers_.push_back(&d);
  }
  runner::CaseTable table() const { return pointers_; }

 private:
  std::vector<std::string> names_;
  std::vector<runner::CaseDescriptor> rows_;
  std::vector<const runner::CaseDescriptor*> pointers_;
};

void trivial() {}

void prints_one_mebibyte() {
  static const std::string chunk(64 * 1024, 'x');
  for (int i = 0; i < 16; ++i) std::cout << chunk;
}

void BM_TrivialCases(benchmark::State& state) {
  const std::size_t cases = 10000;
  SyntheticTable table(cases, trivial);
  runner::RunOptions options;
  for (auto _ : state) {
    NullFormatter formatter;
    bool ok = runner::run_cases(options, table.table(), formatter, static_cast<std::size_t>(state.range(0)));
    benchmark::DoNotOptimize(ok);
  }
  state.counters["cases_per_second"] =
      benchmark::Counter(static_cast<double>(cases * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrivialCases)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CapturedPrinting(benchmark::State& state) {
  const std::size_t cases = 100;
  SyntheticTable table(cases, prints_one_mebibyte);
  runner::RunOptions options;
  std::size_t bytes = 0;
  for (auto _ : state) {
    NullFormatter formatter;
    options.show_output = false;
    bool ok = runner::run_cases(options, table.table(), formatter, static_cast<std::size_t>(state.range(0)));
    benchmark::DoNotOptimize(ok);
    bytes += formatter.bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CapturedPrinting)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
