/*
 * Checks how each value of GOLDEN_RECORD is turned into a mode or an error. Each row sets up an
 * environment held in memory, so the variables of the running process play no part.
 */
#include "golden_mode.hpp"

#include <optional>
#include <string>

#include "environment.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace golden {
namespace {

// A value of GOLDEN_RECORD (nullopt: unset), and the mode it asks for: a
// recording one or not, or the message every golden check fails with.
struct RecordValue {
  std::optional<std::string> value;
  // False in the error rows too; there the message tells them from a comparing mode.
  bool records;
  std::string error;
};

// The value is matched exactly, with no trimming: " 1" and "1\n" are errors, and the message
// repeats the line feed as it is.
RUNNER_TABLE_CASE(golden_mode_golden_record_is_one_to_record_zero_or_unset_to_compare_and_nothing_else, RecordValue,
                  {{"unset", {std::nullopt, false, ""}},
                   {"zero", {"0", false, ""}},
                   {"one", {"1", true, ""}},
                   {"empty", {"", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not ''"}},
                   {"yes", {"yes", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'yes'"}},
                   {"true", {"true", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'true'"}},
                   {"leading_blank", {" 1", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not ' 1'"}},
                   {"line_feed", {"1\n", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not '1\n'"}},
                   {"invalid_utf8",
                    {"\xFF", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not '\xEF\xBF\xBD'"}}}) {
  MapEnvironment environment;
  // Leaving the variable out differs from setting it to "", which is an error.
  if (row.value) environment.set("GOLDEN_RECORD", *row.value);
  const auto mode = golden_mode(environment);
  // The mode may be asked only when there is one, so ok() comes first.
  RUNNER_EXPECT_EQ(mode.ok() && mode->records(), row.records);
  RUNNER_EXPECT_EQ(mode.ok() ? std::string() : mode.error(), row.error);
}

}  // namespace
}  // namespace golden
