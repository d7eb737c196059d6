#include "runner/bencher.hpp"

#include <vector>

#include "runner/expression_checks.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;

// A clock that stands still while a batch starts and moves by the next
// scripted length when it ends, so every batch lasts exactly as scripted.
struct ScriptedClock {
  static inline std::vector<Duration> lengths;
  static inline std::size_t reads = 0;
  static inline std::chrono::steady_clock::time_point now_value{};

  static void script(std::vector<Duration> batch_lengths) {
    lengths = std::move(batch_lengths);
    reads = 0;
    now_value = {};
  }
  static std::chrono::steady_clock::time_point now() {
    if (reads % 2 == 1) now_value += lengths.at(reads / 2);
    ++reads;
    return now_value;
  }
};

// Durations are compared by their count of the bencher's unit (nanoseconds).
constexpr auto nanos(Duration duration) { return duration.count(); }

RUNNER_CASE(bencher_single_shot_runs_the_routine_once_and_measures_nothing) {
  Bencher bencher(Bencher::Mode::SingleShot, &ScriptedClock::now);
  ScriptedClock::script({});
  int runs = 0;
  bencher.iter([&] { ++runs; });
  RUNNER_EXPECT_EQ(runs, 1);
  RUNNER_EXPECT_EQ(ScriptedClock::reads, 0u);
  RUNNER_EXPECT(!bencher.samples());
}

RUNNER_CASE(bencher_median_and_trimmed_spread_of_timed_batches) {
  // One calibration batch long enough at once, then 50 batches of one
  // iteration taking 1000, 1010, ..., 1490 ns.
  std::vector<Duration> lengths{2ms};
  for (int i = 0; i < Bencher::sample_count; ++i) lengths.push_back(Duration(1000 + 10 * i));
  ScriptedClock::script(lengths);
  Bencher bencher(Bencher::Mode::Measure, &ScriptedClock::now);
  int runs = 0;
  bencher.iter([&] { return ++runs; });
  RUNNER_EXPECT_EQ(runs, 1 + Bencher::sample_count);
  RUNNER_CHECK(bencher.samples().has_value());
  RUNNER_EXPECT_EQ(nanos(bencher.samples()->median), nanos(Duration(1245)));
  RUNNER_EXPECT_EQ(nanos(bencher.samples()->deviation), nanos(Duration(1470 - 1020)));
  RUNNER_EXPECT_EQ(nanos(bencher.samples()->total), nanos(Duration(50 * 1245)));
}

RUNNER_CASE(bencher_doubles_the_batch_until_it_lasts_long_enough_and_reports_per_iteration) {
  std::vector<Duration> lengths{100us, 300us, 1ms};
  for (int i = 0; i < Bencher::sample_count; ++i) lengths.push_back(4000ns);
  ScriptedClock::script(lengths);
  Bencher bencher(Bencher::Mode::Measure, &ScriptedClock::now);
  int runs = 0;
  bencher.iter([&] { ++runs; });
  RUNNER_EXPECT_EQ(runs, 1 + 2 + 4 + 4 * Bencher::sample_count);
  RUNNER_CHECK(bencher.samples().has_value());
  RUNNER_EXPECT_EQ(nanos(bencher.samples()->median), nanos(1000ns));
  RUNNER_EXPECT_EQ(nanos(bencher.samples()->deviation), nanos(0ns));
}

}  // namespace
}  // namespace runner
