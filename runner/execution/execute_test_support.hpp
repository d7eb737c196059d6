#pragma once

#include <string_view>

#include "runner/execution/execute.hpp"

namespace runner::testing_support {

// A selected plain case with a declaration position, for feeding start_case.
inline SelectedCase make_case(std::string_view name, void (*body)(), std::size_t id = 0) {
  SelectedCase selected;
  selected.id = id;
  selected.descriptor.name = name;
  selected.descriptor.source_path = "runner/synthetic_cases.cpp";
  selected.descriptor.start_line = 10;
  selected.descriptor.start_col = 5;
  selected.descriptor.case_kind = CaseKind::Integration;
  selected.descriptor.entry = CaseEntry::plain_case(body);
  return selected;
}

// Starts one case, takes its result and joins it, as the run loop does.
inline CompletedTest run_one(const SelectedCase& selected, const RunOptions& options = {}) {
  ResultQueue queue;
  std::unique_ptr<CaseThread> handle = start_case(selected, options, queue);
  CompletedTest completed = queue.pop();
  return join_case(std::move(handle), std::move(completed));
}

inline constexpr std::string_view backtrace_note =
    "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

}  // namespace runner::testing_support
