#pragma once

#include <optional>
#include <string_view>

#include "runner/case_descriptor.hpp"

namespace runner {

// run_static_cases for a table that may have to be refused (names declared
// twice or holding control characters): with `refusal`, the help is still shown and a rejected command line
// still rejected, but a listing or a run writes "error: " and the refusal to
// standard error and returns 101 without listing or running anything.
int run_static_cases_or_refuse(int argc, char** argv, CaseTable table, std::optional<std::string_view> refusal);

}  // namespace runner
