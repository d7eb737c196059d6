#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace runner {

using Duration = std::chrono::nanoseconds;

// A benchmark's measurement: median and spread of the time per iteration,
// and the total of all its samples.
struct BenchSamples {
  Duration median{0};
  Duration deviation{0};
  Duration total{0};
};

// The measuring argument of a benchmark body. In a single-shot run `iter`
// runs the routine once; in a measuring run it runs it in timed batches and
// keeps the time per iteration, summarised by samples() as median and spread.
// The clock is passed in so that tests can drive the measurement.
class Bencher {
 public:
  enum class Mode { SingleShot, Measure };
  using Clock = std::chrono::steady_clock::time_point (*)();

  explicit Bencher(Mode mode, Clock clock = &std::chrono::steady_clock::now) : mode_(mode), clock_(clock) {}

  template <typename Routine>
  void iter(Routine&& routine) {
    if (mode_ == Mode::SingleShot) {
      routine();
      return;
    }
    measure([&](std::uint64_t iterations) {
      auto start = clock_();
      for (std::uint64_t i = 0; i < iterations; ++i) keep(routine);
      return std::chrono::duration_cast<Duration>(clock_() - start);
    });
  }

  // The measurement of the last `iter` in a measuring run; nullopt before.
  std::optional<BenchSamples> samples() const { return samples_; }

  // Timed batches per measurement, and the least time one batch should take.
  static constexpr int sample_count = 50;
  static constexpr Duration batch_target = std::chrono::milliseconds(1);

 private:
  // Runs the routine and keeps its result from being optimised away.
  template <typename Routine>
  static void keep(Routine& routine) {
    if constexpr (std::is_void_v<decltype(routine())>) {
      routine();
    } else {
      auto result = routine();
      asm volatile("" : : "r"(&result) : "memory");
    }
  }

  // Finds a batch size that lasts at least batch_target, then times
  // sample_count batches of it.
  void measure(const std::function<Duration(std::uint64_t)>& run_batch);

  Mode mode_;
  Clock clock_;
  std::optional<BenchSamples> samples_;
};

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
