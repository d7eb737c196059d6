// Cost of a passing comparison check against the plain `if` it replaces, for
// integers and for a text, in its function form and its macro form (which
// quotes the call only when it fails), with the heap allocations made per
// check counted (a passing check shows no value, so it should make none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "runner/checks.hpp"
#include "runner/expression_checks.hpp"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// Kept out of line, so that the compiler pairs no inlined allocation with a
// free it takes for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

// Runs `body` once per iteration and reports the allocations it made per call.
template <class Body>
void measure(benchmark::State& state, Body body) {
  const std::size_t before = allocations.load();
  for (auto _ : state) body();
  state.counters["allocs_per_check"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void plain_if_int(benchmark::State& state) {
  int left = 42, right = 42;
  measure(state, [&] {
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    if (left != right) runner::fail("left is not right");
  });
}
BENCHMARK(plain_if_int);

void check_eq_int(benchmark::State& state) {
  int left = 42;
  int right = 42;
  measure(state, [&] {
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    runner::check_eq(left, right);
  });
}
BENCHMARK(check_eq_int);

void macro_check_eq_int(benchmark::State& state) {
  int left = 42;
  int right = 42;
  measure(state, [&] {
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    RUNNER_CHECK_EQ(left, right);
  });
}
BENCHMARK(macro_check_eq_int);

void macro_check_condition_int(benchmark::State& state) {
  int left = 42;
  int right = 42;
  measure(state, [&] {
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    RUNNER_CHECK(left == right);
  });
}
BENCHMARK(macro_check_condition_int);

void plain_if_text(benchmark::State& state) {
  const std::string left = "a text of some length, longer than a short string";
  measure(state, [&] {
    benchmark::DoNotOptimize(left);
    if (left != "a text of some length, longer than a short string") runner::fail("left is not right");
  });
}
BENCHMARK(plain_if_text);

void check_eq_text(benchmark::State& state) {
  const std::string left = "a text of some length, longer than a short string";
  measure(state, [&] {
    benchmark::DoNotOptimize(left);
    runner::check_eq(left, "a text of some length, longer than a short string");
  });
}
BENCHMARK(check_eq_text);

void macro_check_eq_text(benchmark::State& state) {
  const std::string left = "a text of some length, longer than a short string";
  measure(state, [&] {
    benchmark::DoNotOptimize(left);
    RUNNER_CHECK_EQ(left, "a text of some length, longer than a short string");
  });
}
BENCHMARK(macro_check_eq_text);

}  // namespace

BENCHMARK_MAIN();
