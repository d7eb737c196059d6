#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/result.hpp"
#include "runner/model/fatal.hpp"
#include "runner/model/run_options.hpp"
#include "runner/model/selected_case.hpp"

namespace runner {

// The cases that take part in a listing or a run, in table order, each with
// its ignore flag adjusted by the ignore mode. Ids are 0, 1, 2, ... in order.
std::vector<SelectedCase> select_cases(const RunOptions& options, CaseTable table);

// A run's cases: those to run first (shuffled when there is a seed), the
// benchmarks to run after them, how many table rows were filtered out (those
// of other shards too), and the shuffle seed.
struct PreparedRun {
  std::vector<SelectedCase> cases;
  std::vector<SelectedCase> benchmarks;
  std::size_t filtered_out = 0;
  std::optional<std::uint64_t> shuffle_seed;
};

// Nanoseconds since 1970-01-01 UTC by the system clock, or nullopt when the
// clock reads a time before 1970.
using EpochClock = std::function<std::optional<std::uint64_t>()>;
std::optional<std::uint64_t> system_epoch_nanos();

// Selects and orders a run, keeping only the share of `options.shard` when
// set. With shuffling requested and no seed given, the
// seed is the clock's reading; a clock before 1970 comes back as a Fatal.
Result<PreparedRun, Fatal> prepare_run(const RunOptions& options, CaseTable table,
                                       const EpochClock& clock = system_epoch_nanos);

// The hash of the names (and padding tags) of `cases` in their current order.
std::uint64_t names_hash(const std::vector<SelectedCase>& cases);

// Permutes `cases` in place, deterministically for a seed and a list.
void shuffle_cases(std::uint64_t seed, std::vector<SelectedCase>& cases);

}  // namespace runner
