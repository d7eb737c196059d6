// Cost of running cases: the floor that a fresh thread per case sets
// (create, name and join a thread with the runner's stack size, and write one
// flushed line), against the run loop over 10,000 trivial cases, serial and
// with two case threads, reporting through the pretty format into /dev/null;
// and cases that print a lot while their output is captured. The ratios of
// the trivial runs to the floor are the runner's own per-case overhead;
// BM_TrivialCasesOverFloor measures them in pairs and gives their median.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/terminal/console.hpp"
#include "runner/terminal/console_terminal.hpp"
#include "runner/terminal/output_stream.hpp"
#include "runner/report/pretty_formatter.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/execution/run_loop.hpp"
#include "runner/threads/stack_size.hpp"
#include "runner/threads/thread_name.hpp"

namespace {

constexpr std::size_t trivial_case_count = 10000;

class NullFormatter final : public runner::ReportFormatter {
 public:
  void on_run_start(std::size_t, std::optional<std::uint64_t>) override {}
  void on_case_start(const runner::CaseDescriptor&) override {}
  void on_case_timeout(const runner::CaseDescriptor&) override {}
  void on_case_result(const runner::CompletedTest& result, const runner::RunSummary&) override {
    bytes += result.captured_output.size();
  }
  bool on_run_finish(const runner::RunSummary& summary) override { return summary.succeeded(); }
  std::size_t bytes = 0;
};

// /dev/null opened for writing, closed when the benchmark ends.
class NullStream {
 public:
  NullStream() : stream_(std::fopen("/dev/null", "w")) {
    if (stream_ == nullptr) std::abort();
  }
  ~NullStream() { std::fclose(stream_); }
  NullStream(const NullStream&) = delete;
  NullStream& operator=(const NullStream&) = delete;
  std::FILE* get() const { return stream_; }

 private:
  std::FILE* stream_;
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
  const std::vector<std::string>& names() const { return names_; }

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

extern "C" void* name_this_thread(void* name) {
  runner::set_current_thread_name(*static_cast<const std::string*>(name));
  return nullptr;
}

// The floor: per case, a thread with the runner's stack size is created,
// names itself and ends, is joined, and one flushed line is written.
void BM_ThreadFloor(benchmark::State& state) {
  SyntheticTable table(trivial_case_count, trivial);
  NullStream out;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, runner::case_stack_size());
  for (auto _ : state) {
    for (const std::string& name : table.names()) {
      pthread_t thread;
      if (pthread_create(&thread, &attributes, name_this_thread, const_cast<std::string*>(&name)) != 0) {
        state.SkipWithError("pthread_create failed");
        break;
      }
      pthread_join(thread, nullptr);
      std::fprintf(out.get(), "test %s ... ok\n", name.c_str());
      std::fflush(out.get());
    }
  }
  pthread_attr_destroy(&attributes);
  state.counters["per_case"] =
      benchmark::Counter(static_cast<double>(trivial_case_count * state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ThreadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run loop over 10,000 trivial cases with the pretty report written to
// /dev/null; the argument is the number of case threads.
void BM_TrivialCases(benchmark::State& state) {
  SyntheticTable table(trivial_case_count, trivial);
  runner::RunOptions options;
  NullStream out;
  const auto workers = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    runner::StdioStream stream(out.get());
    runner::ConsoleTerminal terminal(stream, runner::system_console());
    runner::PrettyFormatter formatter(terminal, false, workers > 1, std::nullopt);
    runner::RunConclusion result = runner::run_cases(runner::RunPlan{options, workers}, table.table(), formatter);
    benchmark::DoNotOptimize(result);
  }
  state.counters["per_case"] =
      benchmark::Counter(static_cast<double>(trivial_case_count * state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TrivialCases)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The per-case cost of trivial cases as a share of the floor, in pairs: each
// iteration times the floor's loop and then the run loop (the argument: its
// number of case threads) over 10,000 cases, back to back, so that both meet
// the same load on the machine. The counter `ratio` is the median of the
// pairs' ratios; a trivial case should cost no more than a fresh thread
// (about 1 serially, about 0.6 with two case threads on two cores).
void BM_TrivialCasesOverFloor(benchmark::State& state) {
  SyntheticTable table(trivial_case_count, trivial);
  runner::RunOptions options;
  NullStream out;
  const auto workers = static_cast<std::size_t>(state.range(0));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, runner::case_stack_size());
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto floor_start = std::chrono::steady_clock::now();
    for (const std::string& name : table.names()) {
      pthread_t thread;
      if (pthread_create(&thread, &attributes, name_this_thread, const_cast<std::string*>(&name)) != 0) {
        state.SkipWithError("pthread_create failed");
        break;
      }
      pthread_join(thread, nullptr);
      std::fprintf(out.get(), "test %s ... ok\n", name.c_str());
      std::fflush(out.get());
    }
    const auto run_start = std::chrono::steady_clock::now();
    runner::StdioStream stream(out.get());
    runner::ConsoleTerminal terminal(stream, runner::system_console());
    runner::PrettyFormatter formatter(terminal, false, workers > 1, std::nullopt);
    runner::RunConclusion result = runner::run_cases(runner::RunPlan{options, workers}, table.table(), formatter);
    benchmark::DoNotOptimize(result);
    const auto run_end = std::chrono::steady_clock::now();
    ratios.push_back(std::chrono::duration<double>(run_end - run_start).count() /
                     std::chrono::duration<double>(run_start - floor_start).count());
  }
  pthread_attr_destroy(&attributes);
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    state.counters["ratio"] = ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
  }
}
BENCHMARK(BM_TrivialCasesOverFloor)->Arg(1)->Arg(2)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CapturedPrinting(benchmark::State& state) {
  const std::size_t cases = 100;
  SyntheticTable table(cases, prints_one_mebibyte);
  runner::RunOptions options;
  std::size_t bytes = 0;
  for (auto _ : state) {
    NullFormatter formatter;
    options.show_output = false;
    runner::RunConclusion result =
        runner::run_cases(runner::RunPlan{options, static_cast<std::size_t>(state.range(0))}, table.table(), formatter);
    benchmark::DoNotOptimize(result);
    bytes += formatter.bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CapturedPrinting)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
