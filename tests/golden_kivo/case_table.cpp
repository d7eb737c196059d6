/*
 * Turns the golden cases into the constant table that the runner takes. Each entry of golden_cases
 * pairs a name and line with a body; row makes a descriptor from it at compile time, and
 * case_table points at those descriptors in the same order. A runner entry is a function without
 * arguments, so each index gets its own run_in_default_context to tie it to one body.
 */
#include "case_table.hpp"

#include <utility>

#include "case_bodies.hpp"
#include "failure_messages.hpp"

namespace golden {

// Keep the rows ascending by name. One row too many does not compile, but one too few leaves a
// last entry with an empty name and a null body.
constexpr GoldenCase golden_cases[kGoldenCaseCount] = {
    {"golden_cleanup_session_empty", 154, &golden_cleanup_session_empty},
    {"golden_deliver", 212, &golden_deliver},
    {"golden_deliver_no_target", 256, &golden_deliver_no_target},
    {"golden_list_empty", 82, &golden_list_empty},
    {"golden_session_resume_empty", 169, &golden_session_resume_empty},
    {"golden_setup", 188, &golden_setup},
    {"golden_stop_all", 285, &golden_stop_all},
    {"golden_stop_nonexistent", 132, &golden_stop_nonexistent},
    {"golden_unknown_cmd", 106, &golden_unknown_cmd},
};

namespace {

// The entry of case `index`: its body in the context of a real run.
template <std::size_t index>
void run_in_default_context() {
  // The context is built when the case runs, not when the table is made, and lives until the body
  // returns.
  golden_cases[index].body(default_context());
}

// The row of case `index`, declared at column 4 of its line.
template <std::size_t index>
constexpr runner::CaseDescriptor row() {
  const GoldenCase& golden = golden_cases[index];
  // The span covers a text as long as the name: golden_setup has 12 characters, so it goes from
  // column 4 to column 16.
  return runner::CaseDescriptor{
      .name = golden.name,
      .ignore = false,
      .ignore_message = std::nullopt,
      .source_path = kCaseSourcePath,
      .start_line = golden.line,
      .start_col = 4,
      .end_line = golden.line,
      .end_col = 4 + golden.name.size(),
      .expected_failure = runner::ExpectedFailure::none(),
      .expects_build_failure = false,
      .build_only = false,
      .case_kind = runner::CaseKind::Integration,
      .entry = runner::CaseEntry::plain_case(&run_in_default_context<index>),
  };
}

template <std::size_t... index>
constexpr std::array<runner::CaseDescriptor, sizeof...(index)> rows(std::index_sequence<index...>) {
  return {row<index>()...};
}

constexpr std::array<runner::CaseDescriptor, kGoldenCaseCount> kRows =
    rows(std::make_index_sequence<kGoldenCaseCount>{});

}  // namespace

constexpr std::array<const runner::CaseDescriptor*, kGoldenCaseCount> case_table = [] {
  // The pointers stay valid for the whole run because kRows has static storage.
  std::array<const runner::CaseDescriptor*, kGoldenCaseCount> table{};
  for (std::size_t i = 0; i < kGoldenCaseCount; ++i) table[i] = &kRows[i];
  return table;
}();

runner::CaseTable golden_case_table() { return runner::CaseTable(case_table); }

}  // namespace golden
