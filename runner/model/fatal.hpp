#pragma once

#include <string>

namespace runner {

// A failure after which the runner cannot go on (a malformed environment
// value, an argument that is not text, a clock before 1970 when shuffling),
// as a value: readers return it as the error of a runner::Result, and only the
// entry ends the process with it through fatal_error.
struct Fatal {
  std::string message;
  friend bool operator==(const Fatal&, const Fatal&) = default;
};

}  // namespace runner
