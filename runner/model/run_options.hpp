#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runner {

// Whether ignored cases are skipped (reported as ignored), run alone, or run
// together with the others.
enum class IgnoredMode { Skip, Only, Include };

// When report text is coloured.
enum class ColorMode { Auto, Always, Never };

// Which report a run writes.
enum class ReportFormat { Pretty, Terse, Json, Junit };

// A warn time and a critical time in whole milliseconds; warn <= critical.
struct ThresholdPair {
  std::chrono::milliseconds warn_time{0};
  std::chrono::milliseconds critical_time{0};
  friend bool operator==(const ThresholdPair&, const ThresholdPair&) = default;
};

// The time thresholds per case kind; present in RunOptions exactly when
// execution times are reported (and, with ensure_time, enforced).
struct TimeLimits {
  bool ensure_time = false;
  ThresholdPair unit_limits{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  ThresholdPair integration_limits{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  ThresholdPair doctest_limits{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  friend bool operator==(const TimeLimits&, const TimeLimits&) = default;
};

// One shard of a run split into `total` shards: the share numbered `index`
// (0 <= index < total).
struct ShardPosition {
  std::size_t total = 1;
  std::size_t index = 0;
  friend bool operator==(const ShardPosition&, const ShardPosition&) = default;
};

// The runner's settings, built once from the command line and environment
// and then only read.
struct RunOptions {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  std::vector<std::string> skip;
  IgnoredMode ignored_mode = IgnoredMode::Skip;
  bool exclude_expected_failure = false;
  // Accepted and stored for command-line compatibility; every case already
  // runs in this process, so it has no further effect.
  bool force_run_in_process = false;
  bool bench_mode = false;
  bool cases_enabled = true;
  bool fail_fast = false;
  std::optional<std::string> logfile;
  bool no_capture = false;
  std::optional<std::size_t> test_threads;
  ColorMode color = ColorMode::Auto;
  ReportFormat format = ReportFormat::Pretty;
  bool show_output = false;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<TimeLimits> time_limits;
  // Set only by the test protocol of a build system (never for a listing).
  std::optional<ShardPosition> shard;
  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

}  // namespace runner
