/*
 * Pins the exact text of failure reports and the rule that turns backtraces on. Name, thread id,
 * position and ending are all passed in as fixed values, so the expected strings can be written
 * out whole. No test here claims the process's first report, so their order does not matter.
 */
#include "runner/diagnostics/failure_report.hpp"

#include <optional>
#include <string>
#include <vector>

#include "runner/diagnostics/backtrace.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

constexpr const char* kNote = "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

struct TextRow {
  std::optional<SourcePosition> position;
  // The rows give it as {backtraces, first_report}, so {false, true} asks for the note and {false,
  // false} for a bare line feed.
  ReportEnding ending;
  std::string expected;
};

// The report follows from its arguments alone: the same call twice gives the
// same text, so the first-report note is never spent behind the caller's back.
RUNNER_TABLE_CASE(
    failure_report_text_follows_from_the_arguments, TextRow,
    {{"first_without_position",
      {std::nullopt, {false, true}, std::string("\nthread 'golden_x' (42) failed:\nit broke\n") + kNote}},
     {"later_with_position",
      {SourcePosition{"t.cpp", 3, 9}, {false, false}, "\nthread 'golden_x' (42) failed at t.cpp:3:9:\nit broke\n"}}}) {
  for (int call = 0; call < 2; ++call) {
    RUNNER_EXPECT_EQ(failure_report("golden_x", 42, row.position, "it broke", row.ending), row.expected,
                     "call " + std::to_string(call));
  }
}

RUNNER_CASE(failure_report_backtrace_replaces_the_note) {
  // One null address is enough to make the list non-empty, so the report renders this list instead
  // of capturing the stack, and the expected text can be rendered from the same list.
  const std::vector<void*> frames = {nullptr};
  const std::string text = failure_report("golden_x", 42, std::nullopt, "it broke", {true, true}, frames);
  RUNNER_EXPECT_EQ(text, "\nthread 'golden_x' (42) failed:\nit broke\n" + render_backtrace(frames));
}

MapEnvironment environment_with(const char* backtrace) {
  MapEnvironment environment;
  environment.set("BACKTRACE", backtrace);
  return environment;
}

// Each check passes its own environment, so the BACKTRACE the test process was started with does
// not decide the result.
RUNNER_CASE(failure_report_backtrace_setting_is_read_from_the_environment_given) {
  RUNNER_EXPECT(!backtraces_enabled(MapEnvironment()));
  RUNNER_EXPECT(!backtraces_enabled(environment_with("0")));
  RUNNER_EXPECT(backtraces_enabled(environment_with("1")));
  RUNNER_EXPECT(backtraces_enabled(environment_with("")));
}

}  // namespace
}  // namespace runner
