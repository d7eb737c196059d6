#include "runner/selection/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "runner/model/sample_case_names_test_support.hpp"
#include "runner/support/siphash.hpp"

namespace runner {
namespace {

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
  EXPECT_TRUE(preparing.ok()) << preparing.error().message;
  return preparing.ok() ? *preparing : PreparedRun{};
}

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

std::vector<std::string> ignored_names_of(const std::vector<SelectedCase>& cases) {
  std::vector<std::string> names;
  for (const SelectedCase& c : cases)
    if (c.descriptor.ignore) names.emplace_back(c.descriptor.name);
  return names;
}

const std::vector<std::string> kAllNames(testing_support::golden_names().begin(),
                                         testing_support::golden_names().end());

struct SelectRow {
  const char* label;
  std::vector<std::string> filters;
  std::vector<std::string> skip;
  bool exact;
  IgnoredMode ignored_mode;
  bool exclude_expected_failure;
  std::vector<std::string> expected;
  std::vector<std::string> expected_ignored;
};

class SelectCasesTest : public ::testing::TestWithParam<SelectRow> {};

TEST_P(SelectCasesTest, SelectsInTableOrderWithAdjustedIgnoreFlags) {
  const SelectRow& r = GetParam();
  RunOptions options;
  options.filters = r.filters;
  options.skip = r.skip;
  options.exact = r.exact;
  options.ignored_mode = r.ignored_mode;
  options.exclude_expected_failure = r.exclude_expected_failure;

  std::vector<SelectedCase> selected = select_cases(options, kTable);

  EXPECT_EQ(names_of(selected), r.expected);
  EXPECT_EQ(ignored_names_of(selected), r.expected_ignored);
  for (std::size_t i = 0; i < selected.size(); ++i) EXPECT_EQ(selected[i].id, i);
}

const IgnoredMode Skip = IgnoredMode::Skip;
const std::vector<std::string> kDefaultIgnored = {"golden_list_empty", "golden_stop_nonexistent"};

INSTANTIATE_TEST_SUITE_P(
    Rows, SelectCasesTest,
    ::testing::Values(
        SelectRow{"no_filters", {}, {}, false, Skip, false, kAllNames, kDefaultIgnored},
        SelectRow{"substring", {"deliver"}, {}, false, Skip, false,
                  {"golden_deliver", "golden_deliver_no_target"}, {}},
        SelectRow{"exact_needs_whole_name", {"deliver"}, {}, true, Skip, false, {}, {}},
        SelectRow{"exact_whole_name", {"golden_deliver"}, {}, true, Skip, false, {"golden_deliver"}, {}},
        SelectRow{"any_filter_matches", {"setup", "stop_all"}, {}, false, Skip, false,
                  {"golden_setup", "golden_stop_all"}, {}},
        SelectRow{"empty_filter_matches_all", {""}, {}, false, Skip, false, kAllNames, kDefaultIgnored},
        SelectRow{"empty_filter_exact_matches_none", {""}, {}, true, Skip, false, {}, {}},
        SelectRow{"case_sensitive", {"SETUP"}, {}, false, Skip, false, {}, {}},
        SelectRow{"skip_substring", {}, {"deliver"}, false, Skip, false,
                  {"golden_cleanup_session_empty", "golden_list_empty", "golden_session_resume_empty",
                   "golden_setup", "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"},
                  kDefaultIgnored},
        SelectRow{"skip_exact_partial_drops_none", {}, {"deliver"}, true, Skip, false, kAllNames,
                  kDefaultIgnored},
        SelectRow{"skip_exact_whole_drops_one", {}, {"golden_deliver"}, true, Skip, false,
                  {"golden_cleanup_session_empty", "golden_deliver_no_target", "golden_list_empty",
                   "golden_session_resume_empty", "golden_setup", "golden_stop_all", "golden_stop_nonexistent",
                   "golden_unknown_cmd"},
                  kDefaultIgnored},
        SelectRow{"filter_then_skip", {"stop"}, {"all"}, false, Skip, false, {"golden_stop_nonexistent"},
                  {"golden_stop_nonexistent"}},
        SelectRow{"exclude_expected_failure", {}, {}, false, Skip, true,
                  {"golden_cleanup_session_empty", "golden_deliver", "golden_list_empty",
                   "golden_session_resume_empty", "golden_setup", "golden_stop_all", "golden_stop_nonexistent"},
                  kDefaultIgnored},
        SelectRow{"ignored_only_runs_them", {}, {}, false, IgnoredMode::Only, false,
                  {"golden_list_empty", "golden_stop_nonexistent"}, {}},
        SelectRow{"ignored_only_after_filter", {"list"}, {}, false, IgnoredMode::Only, false,
                  {"golden_list_empty"}, {}},
        SelectRow{"include_ignored_clears_all", {}, {}, false, IgnoredMode::Include, false, kAllNames, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SelectCases, LeavesTheTableUnchanged) {
  RunOptions options;
  options.ignored_mode = IgnoredMode::Include;
  select_cases(options, kTable);
  EXPECT_TRUE(kRows[3].ignore);
  EXPECT_TRUE(kRows[7].ignore);
}

// A clock that counts how often it was read.
struct CountingClock {
  std::optional<std::uint64_t> reading;
  int reads = 0;
  EpochClock clock() {
    return [this] {
      ++reads;
      return reading;
    };
  }
};

TEST(PrepareRun, OutsideBenchModeBenchmarksRunAsPlainCases) {
  CountingClock clock{5};
  PreparedRun run = prepared(RunOptions{}, kTable, clock.clock());
  EXPECT_EQ(names_of(run.cases), kAllNames);
  EXPECT_TRUE(run.benchmarks.empty());
  EXPECT_EQ(run.filtered_out, 0u);
  EXPECT_FALSE(run.shuffle_seed);
  EXPECT_EQ(clock.reads, 0);
  for (std::size_t i = 0; i < run.cases.size(); ++i) {
    EXPECT_EQ(run.cases[i].id, i);
    EXPECT_EQ(run.cases[i].padding, NamePadding::None);
  }
}

TEST(PrepareRun, InBenchModeBenchmarksGoToTheirOwnPaddedList) {
  RunOptions options;
  options.bench_mode = true;
  PreparedRun run = prepared(options, kTable);
  ASSERT_EQ(run.benchmarks.size(), 1u);
  EXPECT_EQ(run.benchmarks[0].descriptor.name, "golden_stop_all");
  EXPECT_EQ(run.benchmarks[0].padding, NamePadding::PadOnRight);
  EXPECT_EQ(run.benchmarks[0].id, 6u);
  EXPECT_EQ(run.cases.size(), 8u);
  EXPECT_EQ(run.cases[6].descriptor.name, "golden_stop_nonexistent");
  EXPECT_EQ(run.cases[6].id, 7u);
  EXPECT_EQ(run.filtered_out, 0u);
}

TEST(PrepareRun, CountsFilteredOutRows) {
  RunOptions options;
  options.filters = {"deliver"};
  EXPECT_EQ(prepared(options, kTable).filtered_out, 7u);
  options.filters = {"nothing matches"};
  PreparedRun none = prepared(options, kTable);
  EXPECT_TRUE(none.cases.empty());
  EXPECT_EQ(none.filtered_out, 9u);
}

TEST(PrepareRun, RunsOnlyItsShardsShareAndCountsTheOthersAsFilteredOut) {
  RunOptions options;
  options.filters = {"golden"};
  options.skip = {"stop_all"};
  std::vector<std::string> every;
  for (std::size_t index = 0; index < 3; ++index) {
    options.shard = ShardPosition{3, index};
    options.shuffle_seed = std::nullopt;
    PreparedRun run = prepared(options, kTable);
    EXPECT_EQ(run.filtered_out, 9u - run.cases.size());
    for (std::size_t i = 0; i < run.cases.size(); ++i) EXPECT_EQ(run.cases[i].id, i);
    // Shuffling orders the shard's own cases only.
    options.shuffle_seed = 7;
    std::vector<SelectedCase> expected = run.cases;
    shuffle_cases(7, expected);
    EXPECT_EQ(names_of(prepared(options, kTable).cases), names_of(expected));
    for (const std::string& name : names_of(run.cases)) every.push_back(name);
  }
  std::sort(every.begin(), every.end());
  RunOptions unsharded;
  unsharded.skip = {"stop_all"};
  std::vector<std::string> selected = names_of(select_cases(unsharded, kTable));
  EXPECT_EQ(every, selected);
}

TEST(PrepareRun, GivenSeedShufflesWithoutReadingTheClock) {
  RunOptions options;
  options.shuffle = true;
  options.shuffle_seed = 1;
  CountingClock clock{99};
  PreparedRun run = prepared(options, kTable, clock.clock());
  EXPECT_EQ(run.shuffle_seed, std::optional<std::uint64_t>(1));
  EXPECT_EQ(clock.reads, 0);
  std::vector<SelectedCase> expected = select_cases(RunOptions{}, kTable);
  shuffle_cases(1, expected);
  EXPECT_EQ(names_of(run.cases), names_of(expected));
  EXPECT_NE(names_of(run.cases), kAllNames);
}

TEST(PrepareRun, ShuffleWithoutSeedTakesTheClockReading) {
  RunOptions options;
  options.shuffle = true;
  CountingClock clock{0x1234567890abcdefULL};
  PreparedRun run = prepared(options, kTable, clock.clock());
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(run.shuffle_seed, std::optional<std::uint64_t>(0x1234567890abcdefULL));
  std::vector<SelectedCase> expected = select_cases(RunOptions{}, kTable);
  shuffle_cases(0x1234567890abcdefULL, expected);
  EXPECT_EQ(names_of(run.cases), names_of(expected));
}

TEST(PrepareRun, BenchmarksAreNeverShuffled) {
  RunOptions options;
  options.bench_mode = true;
  options.filters = {"stop"};
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    options.shuffle_seed = seed;
    PreparedRun run = prepared(options, kTable);
    ASSERT_EQ(run.benchmarks.size(), 1u);
    EXPECT_EQ(run.benchmarks[0].descriptor.name, "golden_stop_all");
  }
}

TEST(PrepareRunTest, ClockBefore1970WhileShufflingIsFatal) {
  RunOptions options;
  options.shuffle = true;
  EpochClock before_1970 = [] { return std::optional<std::uint64_t>(); };
  Result<PreparedRun, Fatal> preparing = prepare_run(options, kTable, before_1970);
  ASSERT_FALSE(preparing.ok());
  EXPECT_TRUE(preparing.error().message.starts_with("Failed to get system time")) << preparing.error().message;
}

TEST(SystemEpochNanos, ReadsAfter2020) {
  std::optional<std::uint64_t> now = system_epoch_nanos();
  ASSERT_TRUE(now);
  EXPECT_GT(*now, 1577836800ULL * 1000000000ULL);  // 2020-01-01
}

TEST(Shuffle, NamesHashOfTheNineNames) {
  EXPECT_EQ(names_hash(prepared(RunOptions{}, kTable).cases), 0x185b113ddc0652f1ULL);
}

struct OrderRow {
  std::uint64_t seed;
  std::vector<std::string> order;
};

class ShuffleOrderTest : public ::testing::TestWithParam<OrderRow> {};

TEST_P(ShuffleOrderTest, GivesTheKnownOrder) {
  std::vector<SelectedCase> cases = prepared(RunOptions{}, kTable).cases;
  shuffle_cases(GetParam().seed, cases);
  EXPECT_EQ(names_of(cases), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, ShuffleOrderTest,
    ::testing::Values(
        OrderRow{1,
                 {"golden_setup", "golden_session_resume_empty", "golden_stop_all", "golden_list_empty",
                  "golden_deliver", "golden_cleanup_session_empty", "golden_unknown_cmd",
                  "golden_stop_nonexistent", "golden_deliver_no_target"}},
        OrderRow{0,
                 {"golden_deliver", "golden_deliver_no_target", "golden_list_empty", "golden_setup",
                  "golden_unknown_cmd", "golden_stop_nonexistent", "golden_session_resume_empty",
                  "golden_stop_all", "golden_cleanup_session_empty"}}));

TEST(Shuffle, EmptyAndSingleListsStayAsTheyAre) {
  std::vector<SelectedCase> none;
  shuffle_cases(7, none);
  EXPECT_TRUE(none.empty());
  RunOptions options;
  options.filters = {"golden_setup"};
  options.exact = true;
  std::vector<SelectedCase> one = select_cases(options, kTable);
  shuffle_cases(7, one);
  EXPECT_EQ(names_of(one), std::vector<std::string>{"golden_setup"});
}

// Published SipHash-2-4 vectors (key 00 01 .. 0f, message 00 01 .. n-1) check
// the word loading, tail handling and round function shared with SipHash-1-3.
struct SipRow {
  std::size_t length;
  std::uint64_t expected;
};

class SipHash24Test : public ::testing::TestWithParam<SipRow> {};

TEST_P(SipHash24Test, MatchesReferenceVector) {
  std::vector<unsigned char> message(GetParam().length);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(siphash(2, 4, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, message), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Vectors, SipHash24Test,
                         ::testing::Values(SipRow{0, 0x726fdb47dd0e0e31ULL}, SipRow{1, 0x74f839c593dc67fdULL},
                                           SipRow{15, 0xa129ca6149be45e5ULL}));

}  // namespace
}  // namespace runner
