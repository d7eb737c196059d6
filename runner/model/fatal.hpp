#pragma once

#include <optional>
#include <string>
#include <utility>

namespace runner {

// A failure after which the runner cannot go on (a malformed environment
// value, an argument that is not text, a clock before 1970 when shuffling),
// as a value: readers return it, and only the entry ends the process with it
// through fatal_error.
struct Fatal {
  std::string message;
  friend bool operator==(const Fatal&, const Fatal&) = default;
};

// A reader's result: a value, or the Fatal that takes its place. `failure` is
// set exactly when there is no value to use (`value` is then its default).
template <typename T>
struct OrFatal {
  OrFatal(T value) : value(std::move(value)) {}
  OrFatal(Fatal failure) : failure(std::move(failure)) {}

  T value{};
  std::optional<Fatal> failure;

  friend bool operator==(const OrFatal&, const OrFatal&) = default;
};

}  // namespace runner
