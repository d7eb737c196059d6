#include "runner/cli/test_protocol.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace runner {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

struct ShardRow {
  const char* label;
  Variables variables;
  std::optional<ShardPosition> shard;  // nullopt with `error` set: the run ends
  std::string error;
};

TEST(TestProtocol, ReadsTheShardPairOrRejectsItAsAMalformedValue) {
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
      {"total alone", {{"TEST_TOTAL_SHARDS", "2"}}, std::nullopt, "TEST_TOTAL_SHARDS is set, but TEST_SHARD_INDEX is not."},
      {"index alone", {{"TEST_SHARD_INDEX", "0"}}, std::nullopt, "TEST_SHARD_INDEX is set, but TEST_TOTAL_SHARDS is not."},
  };
  for (const ShardRow& row : rows) {
    SCOPED_TRACE(row.label);
    Reading<TestProtocol> read = read_test_protocol(MapEnvironment(row.variables));
    if (row.error.empty()) {
      ASSERT_FALSE(read.failure) << read.failure->message;
      EXPECT_EQ(read.value.shard, row.shard);
    } else {
      ASSERT_TRUE(read.failure);
      EXPECT_EQ(read.failure->message, row.error);
    }
  }
}

TEST(TestProtocol, ReadsTheFilesAndTheFilterLeavingEmptyValuesUnset) {
  const Variables set = {{"TEST_SHARD_STATUS_FILE", "/out/status"},
                         {"TESTBRIDGE_TEST_ONLY", "adds"},
                         {"XML_OUTPUT_FILE", "/out/test.xml"},
                         {"TEST_PREMATURE_EXIT_FILE", "/out/exited"}};
  Reading<TestProtocol> read = read_test_protocol(MapEnvironment(set));
  ASSERT_FALSE(read.failure);
  EXPECT_EQ(read.value.shard_status_file, "/out/status");
  EXPECT_EQ(read.value.test_only_filter, "adds");
  EXPECT_EQ(read.value.xml_output_file, "/out/test.xml");
  EXPECT_EQ(read.value.premature_exit_file, "/out/exited");

  Variables empty = set;
  for (auto& [name, value] : empty) value.clear();
  read = read_test_protocol(MapEnvironment(empty));
  ASSERT_FALSE(read.failure);
  EXPECT_EQ(read.value, TestProtocol{});
}

TEST(TestProtocol, AddsItsFilterBesideThePositionalOnesAndSetsTheShard) {
  RunOptions options;
  options.filters = {"config"};
  TestProtocol protocol;
  protocol.test_only_filter = "adds";
  protocol.shard = ShardPosition{4, 1};
  RunOptions applied = with_test_protocol(options, protocol);
  EXPECT_EQ(applied.filters, (std::vector<std::string>{"config", "adds"}));
  EXPECT_EQ(applied.shard, (ShardPosition{4, 1}));
  EXPECT_EQ(with_test_protocol(options, TestProtocol{}), options);
}

}  // namespace
}  // namespace runner
