/*
 * Checks selection, run preparation and shuffling against one fixed table of nine rows, and the
 * hash beneath the shuffle against known values. The rows are varied once, at start-up, and the
 * cases then change only the options and the clock. Several cases build their expected order by
 * calling shuffle_cases themselves, so they prove which list and seed prepare_run uses; the pinned
 * hash and orders further down prove the permutation itself.
 */
#include "runner/selection/selection.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/model/sample_case_names_test_support.hpp"
#include "runner/table_case.hpp"
#include "runner/support/siphash.hpp"

namespace runner {
namespace {

// The bodies are empty because selection reads just the kind of an entry and doesn't call it.
void plain_body() {}
void bench_body(Bencher&) {}

// The nine golden names in table order, with a few rows varied so that every
// selection step has something to act on.
CaseDescriptor row(std::string_view name) {
  CaseDescriptor d;
  d.name = name;
  d.case_kind = CaseKind::Integration;
  d.entry = CaseEntry::plain_case(plain_body);
  return d;
}

// The varied rows, by position: 2 and 8 expect a failure, 3 and 7 are ignored, 6 is a benchmark.
// The expected lists below rest on these positions, for example golden_list_empty at 3 and
// golden_stop_all at 6.
const std::array<CaseDescriptor, 9> kRows = [] {
  std::array<CaseDescriptor, 9> rows;
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = row(testing_support::golden_names().at(i));
  rows[2].expected_failure = ExpectedFailure::any();
  rows[3].ignore = true;
  rows[3].ignore_message = "slow";
  rows[6].entry = CaseEntry::benchmark(bench_body);
  rows[7].ignore = true;
  rows[8].expected_failure = ExpectedFailure::containing("boom");
  return rows;
}();

// A run prepared without a failure (the clock is only read when shuffling
// without a seed).
PreparedRun prepared(const RunOptions& options, CaseTable table, const EpochClock& clock = system_epoch_nanos) {
  Result<PreparedRun, Fatal> preparing = prepare_run(options, table, clock);
  check(preparing.ok(), preparing.ok() ? "" : preparing.error().message);
  // The empty run stands in when preparing failed, so that a Result without a value is not
  // dereferenced.
  return preparing.ok() ? *preparing : PreparedRun{};
}

// Points into kRows, so it must stay below it: objects in one source file are initialised in the
// order of their definitions.
const std::array<const CaseDescriptor*, 9> kTable = [] {
  std::array<const CaseDescriptor*, 9> table{};
  for (std::size_t i = 0; i < kRows.size(); ++i) table[i] = &kRows[i];
  return table;
}();

std::vector<std::string> names_of(const std::vector<SelectedCase>& cases) {
  std::vector<std::string> names;
  for (const SelectedCase& c : cases) names.emplace_back(c.descriptor.name);
  return names;
}

// Reads the flag on the selected copies, after the ignore mode was applied, not the one in the
// table.
std::vector<std::string> ignored_names_of(const std::vector<SelectedCase>& cases) {
  std::vector<std::string> names;
  for (const SelectedCase& c : cases)
    if (c.descriptor.ignore) names.emplace_back(c.descriptor.name);
  return names;
}

const std::vector<std::string> kAllNames(testing_support::golden_names().begin(),
                                         testing_support::golden_names().end());

// One set of options with its outcome: expected lists the selected names in table order, and
// expected_ignored those among them whose flag is still set.
struct SelectRow {
  std::vector<std::string> filters;
  std::vector<std::string> skip;
  bool exact;
  IgnoredMode ignored_mode;
  bool exclude_expected_failure;
  std::vector<std::string> expected;
  std::vector<std::string> expected_ignored;
};

// A short name that keeps the rows of the table below readable.
const IgnoredMode Skip = IgnoredMode::Skip;
// Rows 3 and 7, the two that stay marked when the mode is Skip and no filter removes them.
const std::vector<std::string> kDefaultIgnored = {"golden_list_empty", "golden_stop_nonexistent"};

// In filter_then_skip, "stop" keeps golden_stop_all and golden_stop_nonexistent, then "all" drops
// the first. The empty filter shows the two ways of matching: as a substring it is found in every
// name, as an exact value it equals none of them. Inside the body, row is the table's row and
// hides the helper function of that name.
RUNNER_TABLE_CASE(
    select_cases_selects_in_table_order_with_adjusted_ignore_flags, SelectRow,
    {{"no_filters", {{}, {}, false, Skip, false, kAllNames, kDefaultIgnored}},
     {"substring", {{"deliver"}, {}, false, Skip, false, {"golden_deliver", "golden_deliver_no_target"}, {}}},
     {"exact_needs_whole_name", {{"deliver"}, {}, true, Skip, false, {}, {}}},
     {"exact_whole_name", {{"golden_deliver"}, {}, true, Skip, false, {"golden_deliver"}, {}}},
     {"any_filter_matches", {{"setup", "stop_all"}, {}, false, Skip, false, {"golden_setup", "golden_stop_all"}, {}}},
     {"empty_filter_matches_all", {{""}, {}, false, Skip, false, kAllNames, kDefaultIgnored}},
     {"empty_filter_exact_matches_none", {{""}, {}, true, Skip, false, {}, {}}},
     {"case_sensitive", {{"SETUP"}, {}, false, Skip, false, {}, {}}},
     {"skip_substring",
      {{},
       {"deliver"},
       false,
       Skip,
       false,
       {"golden_cleanup_session_empty", "golden_list_empty", "golden_session_resume_empty", "golden_setup",
        "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"},
       kDefaultIgnored}},
     {"skip_exact_partial_drops_none", {{}, {"deliver"}, true, Skip, false, kAllNames, kDefaultIgnored}},
     {"skip_exact_whole_drops_one",
      {{},
       {"golden_deliver"},
       true,
       Skip,
       false,
       {"golden_cleanup_session_empty", "golden_deliver_no_target", "golden_list_empty", "golden_session_resume_empty",
        "golden_setup", "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"},
       kDefaultIgnored}},
     {"filter_then_skip",
      {{"stop"}, {"all"}, false, Skip, false, {"golden_stop_nonexistent"}, {"golden_stop_nonexistent"}}},
     {"exclude_expected_failure",
      {{},
       {},
       false,
       Skip,
       true,
       {"golden_cleanup_session_empty", "golden_deliver", "golden_list_empty", "golden_session_resume_empty",
        "golden_setup", "golden_stop_all", "golden_stop_nonexistent"},
       kDefaultIgnored}},
     {"ignored_only_runs_them",
      {{}, {}, false, IgnoredMode::Only, false, {"golden_list_empty", "golden_stop_nonexistent"}, {}}},
     {"ignored_only_after_filter", {{"list"}, {}, false, IgnoredMode::Only, false, {"golden_list_empty"}, {}}},
     {"include_ignored_clears_all", {{}, {}, false, IgnoredMode::Include, false, kAllNames, {}}}}) {
  RunOptions options;
  options.filters = row.filters;
  options.skip = row.skip;
  options.exact = row.exact;
  options.ignored_mode = row.ignored_mode;
  options.exclude_expected_failure = row.exclude_expected_failure;

  std::vector<SelectedCase> selected = select_cases(options, kTable);

  RUNNER_EXPECT_EQ(names_of(selected), row.expected);
  RUNNER_EXPECT_EQ(ignored_names_of(selected), row.expected_ignored);
  // Ids count the selected cases, not the table rows: the filter "deliver" keeps rows 1 and 2, and
  // they get ids 0 and 1.
  for (std::size_t i = 0; i < selected.size(); ++i) RUNNER_EXPECT_EQ(selected[i].id, i);
}

RUNNER_CASE(select_cases_leaves_the_table_unchanged) {
  RunOptions options;
  options.ignored_mode = IgnoredMode::Include;
  select_cases(options, kTable);
  // Include clears the flag on the selected copies. These two rows were set up as ignored, so a
  // change that reached the table through its pointers would show here.
  RUNNER_EXPECT(kRows[3].ignore);
  RUNNER_EXPECT(kRows[7].ignore);
}

// A clock that counts how often it was read.
struct CountingClock {
  // What every read returns; nullopt stands for a clock before 1970.
  std::optional<std::uint64_t> reading;
  int reads = 0;
  // The returned function holds a pointer to this object, so the object must outlive it and stay
  // where it is.
  EpochClock clock() {
    return [this] {
      ++reads;
      return reading;
    };
  }
};

// The benchmark at row 6 stays in its place among the cases, with id 6 and no padding. The clock's
// reading of 5 must not turn up as a seed, since no shuffle was asked for.
RUNNER_CASE(prepare_run_outside_bench_mode_runs_benchmarks_as_plain_cases) {
  CountingClock clock{5};
  PreparedRun run = prepared(RunOptions{}, kTable, clock.clock());
  RUNNER_EXPECT_EQ(names_of(run.cases), kAllNames);
  RUNNER_EXPECT(run.benchmarks.empty());
  RUNNER_EXPECT_EQ(run.filtered_out, 0u);
  RUNNER_EXPECT(!run.shuffle_seed);
  RUNNER_EXPECT_EQ(clock.reads, 0);
  for (std::size_t i = 0; i < run.cases.size(); ++i) {
    RUNNER_EXPECT_EQ(run.cases[i].id, i);
    RUNNER_EXPECT_EQ(run.cases[i].padding, NamePadding::None);
  }
}

RUNNER_CASE(prepare_run_in_bench_mode_puts_benchmarks_in_their_own_padded_list) {
  RunOptions options;
  options.bench_mode = true;
  PreparedRun run = prepared(options, kTable);
  // The size is checked before the lines that index the list, as benchmarks[0] exists only when it
  // is not empty.
  RUNNER_CHECK_EQ(run.benchmarks.size(), 1u);
  RUNNER_EXPECT_EQ(run.benchmarks[0].descriptor.name, "golden_stop_all");
  RUNNER_EXPECT_EQ(run.benchmarks[0].padding, NamePadding::PadOnRight);
  RUNNER_EXPECT_EQ(run.benchmarks[0].id, 6u);
  RUNNER_EXPECT_EQ(run.cases.size(), 8u);
  // Taking the benchmark out moves the later cases up but does not renumber them: the case at
  // position 6 keeps id 7, so position and id differ from here on.
  RUNNER_EXPECT_EQ(run.cases[6].descriptor.name, "golden_stop_nonexistent");
  RUNNER_EXPECT_EQ(run.cases[6].id, 7u);
  RUNNER_EXPECT_EQ(run.filtered_out, 0u);
}

RUNNER_CASE(prepare_run_counts_filtered_out_rows) {
  RunOptions options;
  options.filters = {"deliver"};
  // Two of the nine names hold "deliver", which leaves 9 - 2 = 7.
  RUNNER_EXPECT_EQ(prepared(options, kTable).filtered_out, 7u);
  options.filters = {"nothing matches"};
  PreparedRun none = prepared(options, kTable);
  RUNNER_EXPECT(none.cases.empty());
  RUNNER_EXPECT_EQ(none.filtered_out, 9u);
}

// The filter "golden" matches all nine names and the skip drops one, so three shards divide eight
// cases. What a shard counts as filtered out is therefore the skipped row plus the cases of the
// other two shards.
RUNNER_CASE(prepare_run_runs_only_its_shards_share_and_counts_the_others_as_filtered_out) {
  RunOptions options;
  options.filters = {"golden"};
  options.skip = {"stop_all"};
  std::vector<std::string> every;
  for (std::size_t index = 0; index < 3; ++index) {
    options.shard = ShardPosition{3, index};
    // The seed set further down would carry over from the previous pass, and this run must be
    // unshuffled to serve as the base of the expected order.
    options.shuffle_seed = std::nullopt;
    PreparedRun run = prepared(options, kTable);
    RUNNER_EXPECT_EQ(run.filtered_out, 9u - run.cases.size());
    for (std::size_t i = 0; i < run.cases.size(); ++i) RUNNER_EXPECT_EQ(run.cases[i].id, i);
    // Shuffling orders the shard's own cases only.
    options.shuffle_seed = 7;
    // Shuffling this share alone must give the same order as prepare_run. Had prepare_run shuffled
    // before sharding, the names hash would have covered the whole selection.
    std::vector<SelectedCase> expected = run.cases;
    shuffle_cases(7, expected);
    RUNNER_EXPECT_EQ(names_of(prepared(options, kTable).cases), names_of(expected));
    for (const std::string& name : names_of(run.cases)) every.push_back(name);
  }
  // The shards' lists are joined shard by shard, so they are sorted to compare with the table,
  // whose names ascend. Equality then shows that no case was lost and none ran in two shards.
  std::sort(every.begin(), every.end());
  RunOptions unsharded;
  unsharded.skip = {"stop_all"};
  std::vector<std::string> selected = names_of(select_cases(unsharded, kTable));
  RUNNER_EXPECT_EQ(every, selected);
}

// The clock would read 99, so a seed of 1 and a read count of 0 show that the given seed was used.
RUNNER_CASE(prepare_run_given_seed_shuffles_without_reading_the_clock) {
  RunOptions options;
  options.shuffle = true;
  options.shuffle_seed = 1;
  CountingClock clock{99};
  PreparedRun run = prepared(options, kTable, clock.clock());
  RUNNER_EXPECT_EQ(run.shuffle_seed, std::optional<std::uint64_t>(1));
  RUNNER_EXPECT_EQ(clock.reads, 0);
  // The names hash covers the padding tag too, so this comparison relies on a freshly selected
  // case having the same padding, None, that prepare_run sets.
  std::vector<SelectedCase> expected = select_cases(RunOptions{}, kTable);
  shuffle_cases(1, expected);
  RUNNER_EXPECT_EQ(names_of(run.cases), names_of(expected));
  // Guards against a shuffle that does nothing, which the comparison above could not notice.
  RUNNER_EXPECT_NE(names_of(run.cases), kAllNames);
}

RUNNER_CASE(prepare_run_shuffle_without_seed_takes_the_clock_reading) {
  RunOptions options;
  options.shuffle = true;
  CountingClock clock{0x1234567890abcdefULL};
  PreparedRun run = prepared(options, kTable, clock.clock());
  // One read only: the seed that is reported must be the one that ordered the cases, or the order
  // could not be repeated from it.
  RUNNER_EXPECT_EQ(clock.reads, 1);
  RUNNER_EXPECT_EQ(run.shuffle_seed, std::optional<std::uint64_t>(0x1234567890abcdefULL));
  std::vector<SelectedCase> expected = select_cases(RunOptions{}, kTable);
  shuffle_cases(0x1234567890abcdefULL, expected);
  RUNNER_EXPECT_EQ(names_of(run.cases), names_of(expected));
}

// "stop" selects one benchmark and one plain case. Whatever the seed in this range, the benchmark
// must stay in its own list.
RUNNER_CASE(prepare_run_never_shuffles_benchmarks) {
  RunOptions options;
  options.bench_mode = true;
  options.filters = {"stop"};
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    options.shuffle_seed = seed;
    PreparedRun run = prepared(options, kTable);
    RUNNER_CHECK_EQ(run.benchmarks.size(), 1u);
    RUNNER_EXPECT_EQ(run.benchmarks[0].descriptor.name, "golden_stop_all");
  }
}

RUNNER_CASE(prepare_run_clock_before_1970_while_shuffling_is_fatal) {
  RunOptions options;
  options.shuffle = true;
  EpochClock before_1970 = [] {
    return std::optional<std::uint64_t>();
  };
  Result<PreparedRun, Fatal> preparing = prepare_run(options, kTable, before_1970);
  RUNNER_CHECK(!preparing.ok());
  // Only the start of the message is fixed, so the explanation after it may be reworded.
  expect(preparing.error().message.starts_with("Failed to get system time"), preparing.error().message);
}

RUNNER_CASE(system_epoch_nanos_reads_after_2020) {
  std::optional<std::uint64_t> now = system_epoch_nanos();
  RUNNER_CHECK(now.has_value());
  // Seconds times 1000000000 gives nanoseconds. A present-day reading in microseconds or
  // milliseconds would fall far below this bound, so a wrong unit fails as well.
  RUNNER_EXPECT_GT(*now, 1577836800ULL * 1000000000ULL);  // 2020-01-01
}

// Pins the byte layout that names_hash feeds to the hash. A changed name, table order, padding tag
// or layout gives another value, and the known orders below change with it.
RUNNER_CASE(shuffle_names_hash_of_the_nine_names) {
  RUNNER_EXPECT_EQ(names_hash(prepared(RunOptions{}, kTable).cases), 0x185b113ddc0652f1ULL);
}

struct OrderRow {
  std::uint64_t seed;
  std::vector<std::string> order;
};

// The orders can be traced from the table. With seed 1 golden_setup comes first; it stood at
// position 5, so the first state % 9 was 5. Next comes golden_session_resume_empty from position
// 4, so the second state % 8 was 3, as j = 1 + 3. Seed 0 is a seed like the others, not a sign for
// no shuffle.
RUNNER_TABLE_CASE(shuffle_gives_the_known_order, OrderRow,
                  {{"seed_1",
                    {1,
                     {"golden_setup", "golden_session_resume_empty", "golden_stop_all", "golden_list_empty",
                      "golden_deliver", "golden_cleanup_session_empty", "golden_unknown_cmd", "golden_stop_nonexistent",
                      "golden_deliver_no_target"}}},
                   {"seed_0",
                    {0,
                     {"golden_deliver", "golden_deliver_no_target", "golden_list_empty", "golden_setup",
                      "golden_unknown_cmd", "golden_stop_nonexistent", "golden_session_resume_empty", "golden_stop_all",
                      "golden_cleanup_session_empty"}}}}) {
  std::vector<SelectedCase> cases = prepared(RunOptions{}, kTable).cases;
  shuffle_cases(row.seed, cases);
  RUNNER_EXPECT_EQ(names_of(cases), row.order);
}

// With no cases the loop does not run, so nothing is divided by a count of 0. With one case state
// % 1 is 0 and the case is swapped with itself.
RUNNER_CASE(shuffle_leaves_empty_and_single_lists_as_they_are) {
  std::vector<SelectedCase> none;
  shuffle_cases(7, none);
  RUNNER_EXPECT(none.empty());
  RunOptions options;
  options.filters = {"golden_setup"};
  options.exact = true;
  std::vector<SelectedCase> one = select_cases(options, kTable);
  shuffle_cases(7, one);
  RUNNER_EXPECT_EQ(names_of(one), std::vector<std::string>{"golden_setup"});
}

// Published SipHash-2-4 vectors (key 00 01 .. 0f, message 00 01 .. n-1) check
// the word loading, tail handling and round function shared with SipHash-1-3.
struct SipRow {
  std::size_t length;
  std::uint64_t expected;
};

// The lengths reach different paths: 0 and 1 leave no full eight-byte word, while 15 gives one
// full word and the longest tail, seven bytes.
RUNNER_TABLE_CASE(siphash_2_4_matches_reference_vector, SipRow,
                  {{"empty", {0, 0x726fdb47dd0e0e31ULL}},
                   {"one_byte", {1, 0x74f839c593dc67fdULL}},
                   {"fifteen_bytes", {15, 0xa129ca6149be45e5ULL}}}) {
  std::vector<unsigned char> message(row.length);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i);
  // The two key words are the key bytes 00 to 07 and 08 to 0f read lowest byte first, which is why
  // their digits look reversed. 2 and 4 are the rounds per word and at the end.
  RUNNER_EXPECT_EQ(siphash(2, 4, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, message), row.expected);
}

}  // namespace
}  // namespace runner
