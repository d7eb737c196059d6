#include "runner/bencher.hpp"

#include <gtest/gtest.h>

#include <vector>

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

TEST(BencherTest, SingleShotRunsTheRoutineOnceAndMeasuresNothing) {
  Bencher bencher(Bencher::Mode::SingleShot, &ScriptedClock::now);
  ScriptedClock::script({});
  int runs = 0;
  bencher.iter([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ScriptedClock::reads, 0u);
  EXPECT_FALSE(bencher.samples());
}

TEST(BencherTest, MedianAndTrimmedSpreadOfTimedBatches) {
  // One calibration batch long enough at once, then 50 batches of one
  // iteration taking 1000, 1010, ..., 1490 ns.
  std::vector<Duration> lengths{2ms};
  for (int i = 0; i < Bencher::sample_count; ++i) lengths.push_back(Duration(1000 + 10 * i));
  ScriptedClock::script(lengths);
  Bencher bencher(Bencher::Mode::Measure, &ScriptedClock::now);
  int runs = 0;
  bencher.iter([&] { return ++runs; });
  EXPECT_EQ(runs, 1 + Bencher::sample_count);
  ASSERT_TRUE(bencher.samples());
  EXPECT_EQ(bencher.samples()->median, Duration(1245));
  EXPECT_EQ(bencher.samples()->deviation, Duration(1470 - 1020));
  EXPECT_EQ(bencher.samples()->total, Duration(50 * 1245));
}

TEST(BencherTest, DoublesTheBatchUntilItLastsLongEnoughAndReportsPerIteration) {
  std::vector<Duration> lengths{100us, 300us, 1ms};
  for (int i = 0; i < Bencher::sample_count; ++i) lengths.push_back(4000ns);
  ScriptedClock::script(lengths);
  Bencher bencher(Bencher::Mode::Measure, &ScriptedClock::now);
  int runs = 0;
  bencher.iter([&] { ++runs; });
  EXPECT_EQ(runs, 1 + 2 + 4 + 4 * Bencher::sample_count);
  ASSERT_TRUE(bencher.samples());
  EXPECT_EQ(bencher.samples()->median, 1000ns);
  EXPECT_EQ(bencher.samples()->deviation, 0ns);
}

}  // namespace
}  // namespace runner
