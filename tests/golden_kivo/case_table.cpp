#include "tests/golden_kivo/case_table.hpp"

#include "tests/golden_kivo/case_bodies.hpp"
#include "tests/golden_kivo/failure_messages.hpp"

namespace golden {

namespace {

// A row of the table: an integration case that must not fail, declared at
// column 4 of `line` in the case source file.
constexpr runner::CaseDescriptor row(std::string_view name, std::uint64_t line, void (*body)()) {
  return runner::CaseDescriptor{
      .name = name,
      .ignore = false,
      .ignore_message = std::nullopt,
      .source_path = kCaseSourcePath,
      .start_line = line,
      .start_col = 4,
      .end_line = line,
      .end_col = 4 + name.size(),
      .expected_failure = runner::ExpectedFailure::none(),
      .expects_build_failure = false,
      .build_only = false,
      .case_kind = runner::CaseKind::Integration,
      .entry = runner::CaseEntry::plain_case(body),
  };
}

constexpr runner::CaseDescriptor kCleanupSessionEmpty =
    row("golden_cleanup_session_empty", 154, &golden_cleanup_session_empty);
constexpr runner::CaseDescriptor kDeliver = row("golden_deliver", 212, &golden_deliver);
constexpr runner::CaseDescriptor kDeliverNoTarget = row("golden_deliver_no_target", 256, &golden_deliver_no_target);
constexpr runner::CaseDescriptor kListEmpty = row("golden_list_empty", 82, &golden_list_empty);
constexpr runner::CaseDescriptor kSessionResumeEmpty =
    row("golden_session_resume_empty", 169, &golden_session_resume_empty);
constexpr runner::CaseDescriptor kSetup = row("golden_setup", 188, &golden_setup);
constexpr runner::CaseDescriptor kStopAll = row("golden_stop_all", 285, &golden_stop_all);
constexpr runner::CaseDescriptor kStopNonexistent = row("golden_stop_nonexistent", 132, &golden_stop_nonexistent);
constexpr runner::CaseDescriptor kUnknownCmd = row("golden_unknown_cmd", 106, &golden_unknown_cmd);

}  // namespace

const runner::CaseDescriptor* const case_table[9] = {
    &kCleanupSessionEmpty, &kDeliver,  &kDeliverNoTarget,  &kListEmpty,  &kSessionResumeEmpty,
    &kSetup,               &kStopAll,  &kStopNonexistent,  &kUnknownCmd,
};

runner::CaseTable golden_case_table() { return runner::CaseTable(case_table, 9); }

}  // namespace golden
