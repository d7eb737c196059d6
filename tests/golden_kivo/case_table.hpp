#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runner/case_descriptor.hpp"
#include "case_context.hpp"

namespace golden {

// One golden case: its name, the line its declaration starts at in the case
// source file, and its body. Nothing else in the project writes the names.
struct GoldenCase {
  std::string_view name;
  std::uint64_t line;
  void (*body)(const CaseContext&);
};

inline constexpr std::size_t kGoldenCaseCount = 9;

// The nine golden cases, ascending by name: fixed at build time, read from
// any thread, never changed.
extern const GoldenCase golden_cases[kGoldenCaseCount];

// The runner's rows for them, in the same order: integration cases that
// must not fail, whose entries run the bodies with default_context().
extern const std::array<const runner::CaseDescriptor*, kGoldenCaseCount> case_table;

// The same table as the runner takes it.
runner::CaseTable golden_case_table();

}  // namespace golden
