// Cost of the golden store's pattern normaliser on one very long line (a
// 10 MB line of paths and of letters) and on a pattern that makes a
// backtracking matcher take exponential time: each should take about a
// second at most.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "runner/golden/normalisers.hpp"

namespace {

constexpr std::size_t kLineBytes = 10'000'000;

std::string paths_line() {
  std::string line;
  for (int i = 0; line.size() < kLineBytes; ++i) line += "/tmp/file" + std::to_string(i) + " ";
  return line;
}

void run(benchmark::State& state, const char* pattern, const std::string& line) {
  const runner::golden::Normaliser normaliser = runner::golden::pattern_normaliser(pattern, "X");
  for (auto _ : state) {
    std::string normalised = normaliser(line);
    benchmark::DoNotOptimize(normalised);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void paths_in_a_10mb_line(benchmark::State& state) { run(state, "/tmp/[^ ]*", paths_line()); }
BENCHMARK(paths_in_a_10mb_line)->Unit(benchmark::kMillisecond);

void letters_of_a_10mb_line(benchmark::State& state) { run(state, "[a-z]+", std::string(kLineBytes, 'q')); }
BENCHMARK(letters_of_a_10mb_line)->Unit(benchmark::kMillisecond);

void nested_repetition_on_30_bytes(benchmark::State& state) { run(state, "(a+)+$", std::string(30, 'a') + "!"); }
BENCHMARK(nested_repetition_on_30_bytes)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
