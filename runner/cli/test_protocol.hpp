#pragma once

#include <optional>
#include <string>

#include "runner/result.hpp"
#include "runner/cli/environment_settings.hpp"
#include "runner/model/fatal.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// What a build system's test runner asks of a run through the environment:
// the shard to run, the file that says the runner shards, one more name
// filter, where to write a JUnit document of the run, and the file that
// stays behind when the process ends before the run returns its status.
// Unset and empty variables come back as nullopt.
struct TestProtocol {
  std::optional<ShardPosition> shard;              // TEST_TOTAL_SHARDS, TEST_SHARD_INDEX
  std::optional<std::string> shard_status_file;    // TEST_SHARD_STATUS_FILE
  std::optional<std::string> test_only_filter;     // TESTBRIDGE_TEST_ONLY
  std::optional<std::string> xml_output_file;      // XML_OUTPUT_FILE
  std::optional<std::string> premature_exit_file;  // TEST_PREMATURE_EXIT_FILE
  friend bool operator==(const TestProtocol&, const TestProtocol&) = default;
};

// Reads the protocol's variables. The shard pair is both set or neither; a
// total that is not a positive number, or an index that is not a number
// below the total, is a malformed value.
Result<TestProtocol, Fatal> read_test_protocol(const Environment& environment = Environment::process());

// `options` with the protocol's filter added to the positional ones and its
// shard set.
RunOptions with_test_protocol(RunOptions options, const TestProtocol& protocol);

}  // namespace runner
