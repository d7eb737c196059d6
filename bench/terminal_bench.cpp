// What opening the report terminal costs a run: finding and reading the
// description TERM names, and expanding a colour change.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "runner/support/environment.hpp"
#include "runner/terminal/terminfo/capability_expand.hpp"
#include "runner/terminal/terminfo/capability_load.hpp"

namespace {

void BM_LoadCapabilityEntry(benchmark::State& state) {
  const runner::MapEnvironment env(std::map<std::string, std::string, std::less<>>{{"TERM", "xterm-256color"}});
  if (!runner::load_capability_entry(env)) {
    state.SkipWithError("no xterm-256color description on this machine");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(runner::load_capability_entry(env));
}
BENCHMARK(BM_LoadCapabilityEntry)->Unit(benchmark::kMicrosecond);

void BM_ExpandSetaf(benchmark::State& state) {
  const char* setaf = "\x1B[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  const std::array<std::int32_t, 1> green{2};
  for (auto _ : state) benchmark::DoNotOptimize(runner::expand_capability(setaf, green));
}
BENCHMARK(BM_ExpandSetaf);

}  // namespace
BENCHMARK_MAIN();
