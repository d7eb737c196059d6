#pragma once

#include <cstddef>

#include "runner/case_descriptor.hpp"

namespace runner {

// How a name is widened in reports: not at all for plain cases, padded on the
// right for benchmarks that run as benchmarks. Also the shuffle padding tag.
enum class NamePadding { None = 0, PadOnRight = 1 };

// A case chosen for a listing or a run: its own copy of the row (selection may
// clear the ignore flag; the table never changes), its id in selection order,
// and its name alignment.
struct SelectedCase {
  CaseDescriptor descriptor{};
  std::size_t id = 0;
  NamePadding padding = NamePadding::None;
};

}  // namespace runner
