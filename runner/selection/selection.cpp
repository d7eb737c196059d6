/*
 * Builds a run from the case table: rows are filtered and numbered, cut to one shard, split into
 * cases and benchmarks, counted, and last shuffled. Each step works on what the one before left,
 * so the shuffle sees just this run's cases, and one seed can order two selections differently.
 */
#include "runner/selection/selection.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "runner/selection/shard.hpp"
#include "runner/support/siphash.hpp"

namespace runner {

namespace {

// Whether `name` matches `value`: byte equality when exact, else `value`
// occurring as a contiguous substring (the empty value matches every name).
bool name_matches(std::string_view name, std::string_view value, bool exact) {
  return exact ? name == value : name.find(value) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& values, bool exact) {
  return std::any_of(values.begin(), values.end(),
                     [&](const std::string& value) { return name_matches(name, value, exact); });
}

bool keeps_row(const RunOptions& options, const CaseDescriptor& row) {
  // The empty list needs its own test: any_of over no filters is false and would drop every row.
  if (!options.filters.empty() && !matches_any(row.name, options.filters, options.exact)) return false;
  if (!options.skip.empty() && matches_any(row.name, options.skip, options.exact)) return false;
  if (options.exclude_expected_failure && row.expected_failure.kind != ExpectedFailure::Kind::None) return false;
  if (options.ignored_mode == IgnoredMode::Only && !row.ignore) return false;
  return true;
}

// Shifts out the lowest byte first, so the hashed bytes don't depend on the host's byte order: 9
// becomes 09 and then seven 00 bytes.
void append_u64_le(std::string& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t siphash13_of(const std::string& bytes) {
  return siphash13({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

}  // namespace

std::vector<SelectedCase> select_cases(const RunOptions& options, CaseTable table) {
  std::vector<SelectedCase> selected;
  // At most every row: one allocation, of which only what is filled is touched.
  selected.reserve(table.size());
  for (const CaseDescriptor* row : table) {
    if (!keeps_row(options, *row)) continue;
    SelectedCase chosen;
    chosen.descriptor = *row;
    // Include and Only clear the flag, on the copy alone; under Skip a flagged case stays in the
    // list, still marked ignored.
    if (options.ignored_mode != IgnoredMode::Skip) chosen.descriptor.ignore = false;
    chosen.id = selected.size();
    selected.push_back(chosen);
  }
  return selected;
}

std::optional<std::uint64_t> system_epoch_nanos() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A negative count would turn into a huge value in the unsigned cast below.
  if (nanos < 0) return std::nullopt;
  return static_cast<std::uint64_t>(nanos);
}

Result<PreparedRun, Fatal> prepare_run(const RunOptions& options, CaseTable table, const EpochClock& clock) {
  PreparedRun run;
  std::vector<SelectedCase> selected = select_cases(options, table);
  // The cases of other shards count as filtered out.
  if (options.shard) selected = shard_share(selected, *options.shard);
  if (!options.bench_mode) {
    // Outside benchmark mode a benchmark keeps its entry but is run once and
    // reported as a plain case: every entry joins the case list without
    // padding, so the selection becomes the list as it is.
    for (SelectedCase& chosen : selected) chosen.padding = NamePadding::None;
    run.cases = std::move(selected);
  } else {
    for (SelectedCase& chosen : selected) {
      const bool benchmark = chosen.descriptor.entry.kind() == CaseEntry::Kind::Benchmark;
      chosen.padding = benchmark ? NamePadding::PadOnRight : NamePadding::None;
      (benchmark ? run.benchmarks : run.cases).push_back(chosen);
    }
  }
  run.filtered_out = table.size() - run.cases.size() - run.benchmarks.size();

  // A given seed shuffles even when shuffle is off, and it wins over the clock, which is then not
  // read.
  if (options.shuffle_seed) {
    run.shuffle_seed = options.shuffle_seed;
  } else if (options.shuffle) {
    std::optional<std::uint64_t> now = clock();
    if (!now) return failed(Fatal{"Failed to get system time: the system clock reads a time before 1970"});
    run.shuffle_seed = now;
  }
  if (run.shuffle_seed) shuffle_cases(*run.shuffle_seed, run.cases);
  return run;
}


// Hashes the count, then for each case the number 2, the name, a 0xff byte and the padding tag.
// 0xff does not occur in UTF-8, so it marks where a name ends. Changing this layout changes the
// order that a seed gives.
std::uint64_t names_hash(const std::vector<SelectedCase>& cases) {
  std::string bytes;
  append_u64_le(bytes, cases.size());
  for (const SelectedCase& c : cases) {
    append_u64_le(bytes, 2);
    bytes.append(c.descriptor.name);
    bytes.push_back(static_cast<char>(0xff));
    append_u64_le(bytes, static_cast<std::uint64_t>(c.padding));
  }
  return siphash13_of(bytes);
}

// A Fisher-Yates shuffle whose random numbers are a hash chain: each state is the hash of the
// previous state and the names hash, taken once before the first swap. j falls between i and count
// - 1. With 9 cases the first step takes state % 9 and the last state % 1, which is 0, so the
// divisor is never 0.
void shuffle_cases(std::uint64_t seed, std::vector<SelectedCase>& cases) {
  const std::uint64_t hash = names_hash(cases);
  const std::size_t count = cases.size();
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < count; ++i) {
    std::string block;
    append_u64_le(block, state);
    append_u64_le(block, hash);
    state = siphash13_of(block);
    std::size_t j = i + static_cast<std::size_t>(state % (count - i));
    std::swap(cases[i], cases[j]);
  }
}

}  // namespace runner
