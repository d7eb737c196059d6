#include "runner/diagnostics/failure_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/diagnostics/backtrace.hpp"

namespace runner {
namespace {

constexpr const char* kNote = "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

struct TextRow {
  const char* label;
  std::optional<SourcePosition> position;
  ReportEnding ending;
  std::string expected;
};

void PrintTo(const TextRow& row, std::ostream* out) { *out << row.label; }

class FailureReportTextTest : public ::testing::TestWithParam<TextRow> {};

// The report follows from its arguments alone: the same call twice gives the
// same text, so the first-report note is never spent behind the caller's back.
TEST_P(FailureReportTextTest, TextFollowsFromTheArguments) {
  const TextRow& row = GetParam();
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(failure_report("golden_x", 42, row.position, "it broke", row.ending), row.expected) << "call " << call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailureReportTextTest,
    ::testing::Values(
        TextRow{"first_without_position", std::nullopt, {false, true},
                  std::string("\nthread 'golden_x' (42) failed:\nit broke\n") + kNote},
        TextRow{"later_with_position", SourcePosition{"t.cpp", 3, 9}, {false, false},
                  "\nthread 'golden_x' (42) failed at t.cpp:3:9:\nit broke\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FailureReportTextTest, BacktraceReplacesTheNote) {
  const std::vector<void*> frames = {nullptr};
  const std::string text = failure_report("golden_x", 42, std::nullopt, "it broke", {true, true}, frames);
  EXPECT_EQ(text, "\nthread 'golden_x' (42) failed:\nit broke\n" + render_backtrace(frames));
}

MapEnvironment environment_with(const char* backtrace) {
  MapEnvironment environment;
  environment.set("BACKTRACE", backtrace);
  return environment;
}

TEST(BacktraceSettingTest, ReadFromTheEnvironmentGiven) {
  EXPECT_FALSE(backtraces_enabled(MapEnvironment()));
  EXPECT_FALSE(backtraces_enabled(environment_with("0")));
  EXPECT_TRUE(backtraces_enabled(environment_with("1")));
  EXPECT_TRUE(backtraces_enabled(environment_with("")));
}

}  // namespace
}  // namespace runner
