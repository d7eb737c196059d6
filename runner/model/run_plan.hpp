#pragma once

#include <cstddef>

#include "runner/model/run_options.hpp"

namespace runner {

// A run as the entry settles it from the command line and the environment,
// handed down once: the run reads its settings here and nowhere else.
// `workers` is the one resolved case thread count; the run never looks at
// `options.test_threads` or TEST_THREADS again.
struct RunPlan {
  RunOptions options;
  std::size_t workers = 1;

  // Whether more than one case may run at once (what the report is told).
  bool parallel() const { return workers > 1; }
};

}  // namespace runner
