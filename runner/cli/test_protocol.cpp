/*
 * Turns the environment variables by which a build system steers a test run into a TestProtocol,
 * and folds that into RunOptions. The shard pair is read first, and a malformed pair ends the read
 * with a Fatal before the other variables are looked at. with_test_protocol takes over the filter
 * and the shard; the file paths stay in the TestProtocol for the caller.
 */
#include "runner/cli/test_protocol.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "runner/support/concat.hpp"
#include "runner/support/number_parse.hpp"

namespace runner {

namespace {

constexpr std::string_view kTotalShardsVariable = "TEST_TOTAL_SHARDS";
constexpr std::string_view kShardIndexVariable = "TEST_SHARD_INDEX";

// A path or filter variable: set and not empty.
std::optional<std::string> text_variable(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = setting_variable(environment, name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// An empty value counts as set here, unlike in text_variable, so an empty total is reported as
// malformed instead of turning sharding off.
Result<std::optional<ShardPosition>, Fatal> shard_variables(const Environment& environment) {
  const std::optional<std::string> total = setting_variable(environment, kTotalShardsVariable);
  const std::optional<std::string> index = setting_variable(environment, kShardIndexVariable);
  if (!total && !index) return std::optional<ShardPosition>();
  if (!total) return failed(Fatal{concat({kShardIndexVariable, " is set, but ", kTotalShardsVariable, " is not."})});
  if (!index) return failed(Fatal{concat({kTotalShardsVariable, " is set, but ", kShardIndexVariable, " is not."})});
  // The limit is the largest std::size_t, so the casts at the end lose nothing. The total is
  // settled before the index because it bounds it.
  const ParsedNumber count = parse_unsigned(*total, SIZE_MAX);
  if (count.error || count.value == 0) {
    return failed(Fatal{concat({kTotalShardsVariable, " is `", *total, "`, should be a positive integer."})});
  }
  const ParsedNumber number = parse_unsigned(*index, SIZE_MAX);
  // Indexes count from zero: with a total of 3, 0 to 2 pass and 3 is refused.
  if (number.error || number.value >= count.value) {
    return failed(Fatal{concat({kShardIndexVariable, " is `", *index, "`, should be an integer below ",
                                kTotalShardsVariable, " (", *total, ")."})});
  }
  return std::optional<ShardPosition>(
      ShardPosition{static_cast<std::size_t>(count.value), static_cast<std::size_t>(number.value)});
}

}  // namespace

Result<TestProtocol, Fatal> read_test_protocol(const Environment& environment) {
  Result<std::optional<ShardPosition>, Fatal> shard = shard_variables(environment);
  if (!shard) return failed(std::move(shard).error());
  TestProtocol protocol;
  protocol.shard = *shard;
  protocol.shard_status_file = text_variable(environment, "TEST_SHARD_STATUS_FILE");
  protocol.test_only_filter = text_variable(environment, "TESTBRIDGE_TEST_ONLY");
  protocol.xml_output_file = text_variable(environment, "XML_OUTPUT_FILE");
  protocol.premature_exit_file = text_variable(environment, "TEST_PREMATURE_EXIT_FILE");
  return protocol;
}

// The shard is assigned even when the protocol has none, which clears a shard that `options`
// already held.
RunOptions with_test_protocol(RunOptions options, const TestProtocol& protocol) {
  if (protocol.test_only_filter) options.filters.push_back(*protocol.test_only_filter);
  options.shard = protocol.shard;
  return options;
}

}  // namespace runner
