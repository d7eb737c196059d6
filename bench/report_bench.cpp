// Cost of the report formats over many trivial cases, written to /dev/null:
// each formatter driven directly through a run of 10,000 passing cases (its
// own cost per case), the same cases through the run loop, and a JUnit run
// of failing cases with output that counts how often each output is copied.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/report/json_formatter.hpp"
#include "runner/report/junit_formatter.hpp"
#include "runner/terminal/console.hpp"
#include "runner/terminal/console_terminal.hpp"
#include "runner/terminal/output_stream.hpp"
#include "runner/report/pretty_formatter.hpp"
#include "runner/report/terse_formatter.hpp"
#include "runner/execution/run_loop.hpp"

namespace {

// Allocations of at least kLargeAllocation bytes, counted process-wide.
constexpr std::size_t kLargeAllocation = 1024;
std::atomic<std::size_t> large_allocations{0};

}  // namespace

// Replacements that count; they pair malloc with free, which the compiler
// cannot see when it checks new against delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (size >= kLargeAllocation) large_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr std::size_t kCases = 10000;

enum Format : int { Pretty, Terse, Json, Junit };
const char* const kFormatNames[] = {"pretty", "terse", "json", "junit"};

// A terminal over /dev/null that writes and flushes like standard output.
struct NullOutput {
  NullOutput() : file(std::fopen("/dev/null", "w")), stream(file), terminal(stream, runner::system_console()) {}
  ~NullOutput() { std::fclose(file); }
  std::FILE* file;
  runner::StdioStream stream;
  runner::ConsoleTerminal terminal;
};

std::unique_ptr<runner::ReportFormatter> make_formatter(Format format, runner::ColourTerminal& out) {
  switch (format) {
    case Pretty: return std::make_unique<runner::PrettyFormatter>(out, false, true, std::nullopt);
    case Terse: return std::make_unique<runner::TerseFormatter>(out, false, true);
    case Json: return std::make_unique<runner::JsonReportFormatter>(out);
    case Junit: return std::make_unique<runner::JunitReportFormatter>(out);
  }
  return nullptr;
}

// Rows named case_00000, case_00001, ... sharing one body.
class Rows {
 public:
  Rows(std::size_t count, void (*body)()) {
    for (std::size_t i = 0; i < count; ++i) {
      std::string number = std::to_string(i);
      names_.push_back("case_" + std::string(5 - std::min<std::size_t>(5, number.size()), '0') + number);
    }
    rows_.reserve(count);
    for (const std::string& name : names_) {
      runner::CaseDescriptor d;
      d.name = name;
      d.source_path = "bench";
      d.case_kind = runner::CaseKind::Integration;
      d.entry = runner::CaseEntry::plain_case(body);
      rows_.push_back(d);
    }
    for (const runner::CaseDescriptor& d : rows_) pointers_.push_back(&d);
  }
  const std::vector<runner::CaseDescriptor>& rows() const { return rows_; }
  runner::CaseTable table() const { return pointers_; }

 private:
  std::vector<std::string> names_;
  std::vector<runner::CaseDescriptor> rows_;
  std::vector<const runner::CaseDescriptor*> pointers_;
};

void trivial() {}

// The calls a run makes for passing cases, without running anything.
void BM_FormatterOnly(benchmark::State& state) {
  const Format format = static_cast<Format>(state.range(0));
  state.SetLabel(kFormatNames[format]);
  Rows rows(kCases, trivial);
  NullOutput out;
  for (auto _ : state) {
    auto formatter = make_formatter(format, out.terminal);
    runner::RunSummary summary;
    summary.total = kCases;
    formatter->on_run_start(kCases, std::nullopt);
    for (const runner::CaseDescriptor& row : rows.rows()) {
      formatter->on_case_start(row);
      formatter->on_case_result(runner::CompletedTest{0, row, runner::TestOutcome::passed(), std::nullopt, ""},
                                summary);
      ++summary.passed;
    }
    summary.exec_time = std::chrono::milliseconds(1070);
    benchmark::DoNotOptimize(formatter->on_run_finish(summary));
  }
  state.counters["ns_per_case"] =
      benchmark::Counter(static_cast<double>(kCases) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormatterOnly)->DenseRange(Pretty, Junit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cases through the run loop, one case thread at a time.
void BM_ReportedRun(benchmark::State& state) {
  const Format format = static_cast<Format>(state.range(0));
  state.SetLabel(kFormatNames[format]);
  Rows rows(kCases, trivial);
  NullOutput out;
  runner::RunOptions options;
  for (auto _ : state) {
    auto formatter = make_formatter(format, out.terminal);
    benchmark::DoNotOptimize(runner::run_cases(runner::RunPlan{options, 1}, rows.table(), *formatter));
  }
  state.counters["ns_per_case"] =
      benchmark::Counter(static_cast<double>(kCases) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReportedRun)->DenseRange(Pretty, Junit)->Unit(benchmark::kMillisecond)->UseRealTime();

// Failing cases with 4 KiB of output each (64 lines): the JUnit document
// keeps each output once, in its CDATA form; large_copies_per_case counts
// the allocations big enough to hold an output.
void BM_JunitFailingOutput(benchmark::State& state) {
  Rows rows(kCases, trivial);
  std::string output;
  for (int line = 0; line < 64; ++line) output += std::string(63, 'x') + "\n";
  NullOutput out;
  // One result whose output is made once: only the formatter's copies count.
  runner::CompletedTest result{0, {}, runner::TestOutcome::failed(), std::nullopt, output};
  std::size_t large = 0;
  for (auto _ : state) {
    runner::JunitReportFormatter formatter(out.terminal);
    runner::RunSummary summary;
    summary.total = kCases;
    const std::size_t before = large_allocations.load();
    formatter.on_run_start(kCases, std::nullopt);
    for (const runner::CaseDescriptor& row : rows.rows()) {
      result.descriptor = row;
      formatter.on_case_result(result, summary);
      ++summary.failed;
    }
    benchmark::DoNotOptimize(formatter.on_run_finish(summary));
    // The list of results itself is one large allocation.
    large += large_allocations.load() - before - 1;
  }
  state.counters["large_copies_per_case"] =
      static_cast<double>(large) / (static_cast<double>(kCases) * static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(output.size() * kCases * state.iterations()));
}
BENCHMARK(BM_JunitFailingOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
