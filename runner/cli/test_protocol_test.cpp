/*
 * Checks how the protocol's variables are read and how they change a run's options. Variables are
 * supplied through a MapEnvironment, so no case depends on the environment of the process that
 * runs it. The first case is a table of shard pairs, the second covers the paths and the filter,
 * and the third applies a protocol to options built by hand.
 */
#include "runner/cli/test_protocol.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// One environment and what reading it must give. A row with an empty `error` expects success and
// compares `shard`; otherwise the read must fail with exactly that message, and `shard` is not
// looked at.
struct ShardRow {
  const char* label;
  Variables variables;
  std::optional<ShardPosition> shard;  // nullopt with `error` set: the run ends
  std::string error;
};

RUNNER_CASE(test_protocol_reads_the_shard_pair_or_rejects_it_as_a_malformed_value) {
  // The accepted rows sit at both ends of the range: indexes 0 and 2 of a total of 3, and the
  // single index of a total of 1. In the row with total 0 and index 0 both values are out of
  // range, and the expected message names the total, which pins the order of the two checks.
  const std::vector<ShardRow> rows = {
      {"neither set", {}, std::nullopt, ""},
      {"first of three", {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}}, ShardPosition{3, 0}, ""},
      {"last of three", {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}}, ShardPosition{3, 2}, ""},
      {"one shard", {{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}}, ShardPosition{1, 0}, ""},
      {"index equal to the total",
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
       std::nullopt,
       "TEST_SHARD_INDEX is `3`, should be an integer below TEST_TOTAL_SHARDS (3)."},
      {"negative index",
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
       std::nullopt,
       "TEST_SHARD_INDEX is `-1`, should be an integer below TEST_TOTAL_SHARDS (3)."},
      {"no shards",
       {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is `0`, should be a positive integer."},
      {"empty total",
       {{"TEST_TOTAL_SHARDS", ""}, {"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is ``, should be a positive integer."},
      {"total alone",
       {{"TEST_TOTAL_SHARDS", "2"}},
       std::nullopt,
       "TEST_TOTAL_SHARDS is set, but TEST_SHARD_INDEX is not."},
      {"index alone",
       {{"TEST_SHARD_INDEX", "0"}},
       std::nullopt,
       "TEST_SHARD_INDEX is set, but TEST_TOTAL_SHARDS is not."},
  };
  for (const ShardRow& row : rows) {
    auto note = runner::note(row.label);
    Result<TestProtocol, Fatal> read = read_test_protocol(MapEnvironment(row.variables));
    if (row.error.empty()) {
      // fail() does not return, so `read` holds a value by the time its shard is compared.
      if (!read) runner::fail(read.error().message);
      RUNNER_EXPECT_EQ(read->shard, row.shard);
    } else {
      RUNNER_CHECK(!read.ok());
      RUNNER_EXPECT_EQ(read.error().message, row.error);
    }
  }
}

RUNNER_CASE(test_protocol_reads_the_files_and_the_filter_leaving_empty_values_unset) {
  const Variables set = {{"TEST_SHARD_STATUS_FILE", "/out/status"},
                         {"TESTBRIDGE_TEST_ONLY", "adds"},
                         {"XML_OUTPUT_FILE", "/out/test.xml"},
                         {"TEST_PREMATURE_EXIT_FILE", "/out/exited"}};
  Result<TestProtocol, Fatal> read = read_test_protocol(MapEnvironment(set));
  RUNNER_CHECK(read.ok());
  RUNNER_EXPECT_EQ(read->shard_status_file, std::optional<std::string>("/out/status"));
  RUNNER_EXPECT_EQ(read->test_only_filter, std::optional<std::string>("adds"));
  RUNNER_EXPECT_EQ(read->xml_output_file, std::optional<std::string>("/out/test.xml"));
  RUNNER_EXPECT_EQ(read->premature_exit_file, std::optional<std::string>("/out/exited"));

  // The same four names with emptied values. Comparing with a whole default TestProtocol covers
  // each field at once, the shard included, as neither shard variable is in the map.
  Variables empty = set;
  for (auto& [name, value] : empty) value.clear();
  Result<TestProtocol, Fatal> read_empty = read_test_protocol(MapEnvironment(empty));
  RUNNER_CHECK(read_empty.ok());
  RUNNER_EXPECT(*read_empty == TestProtocol{});
}

RUNNER_CASE(test_protocol_adds_its_filter_beside_the_positional_ones_and_sets_the_shard) {
  RunOptions options;
  options.filters = {"config"};
  TestProtocol protocol;
  protocol.test_only_filter = "adds";
  protocol.shard = ShardPosition{4, 1};
  // `options` is passed by value and stays as it was, so the last check can use it again to show
  // that an empty protocol changes nothing.
  RunOptions applied = with_test_protocol(options, protocol);
  // The order matters: the protocol's filter is appended after the positional one.
  RUNNER_EXPECT_EQ(applied.filters, (std::vector<std::string>{"config", "adds"}));
  RUNNER_EXPECT(applied.shard == (ShardPosition{4, 1}));
  RUNNER_EXPECT(with_test_protocol(options, TestProtocol{}) == options);
}

}  // namespace
}  // namespace runner
