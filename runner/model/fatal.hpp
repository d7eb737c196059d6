#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runner/model/exit_status.hpp"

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

// Ends the process because the runner itself cannot go on: writes a failure
// report for the calling thread that holds `message` to standard error, runs
// the process's clean-up (process_cleanup) and exits with status 101.
// Standard output is flushed first. The caller must hold no clean-up Hold.
[[noreturn]] void fatal_error(std::string_view message);

}  // namespace runner
