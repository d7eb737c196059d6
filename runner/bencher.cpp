/*
 * Finds a batch size by doubling, times a fixed number of batches of that size and reduces them to
 * median, trimmed spread and total.
 */
#include "runner/bencher.hpp"

#include <algorithm>
#include <vector>

namespace runner {

void Bencher::measure(const std::function<Duration(std::uint64_t)>& run_batch) {
  // The 2^40 bound ends the doubling for a routine that never reaches batch_target.
  std::uint64_t iterations = 1;
  while (run_batch(iterations) < batch_target && iterations < (std::uint64_t{1} << 40)) iterations *= 2;

  std::vector<Duration> per_iteration;
  per_iteration.reserve(sample_count);
  for (int i = 0; i < sample_count; ++i) {
    per_iteration.push_back(run_batch(iterations) / static_cast<Duration::rep>(iterations));
  }
  std::sort(per_iteration.begin(), per_iteration.end());
  std::size_t n = per_iteration.size();
  Duration median = n % 2 == 1 ? per_iteration[n / 2] : (per_iteration[n / 2 - 1] + per_iteration[n / 2]) / 2;
  // The spread leaves out the outer 5% at each end, so one disturbed batch
  // does not decide it.
  std::size_t trim = n / 20;
  // With 50 samples trim is 2, so the spread is sample 47 minus sample 2.
  Duration spread = per_iteration[n - 1 - trim] - per_iteration[trim];
  Duration total{0};
  for (Duration sample : per_iteration) total += sample;
  samples_ = BenchSamples{median, spread, total};
}

}  // namespace runner
