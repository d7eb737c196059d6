#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runner/result.hpp"
#include "runner/support/environment.hpp"
#include "runner/model/fatal.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// The runner's environment variables. A variable counts as set only when it
// is present and valid UTF-8; a malformed value comes back as the Fatal
// that ends the process (the entry stops with it, status 101).

// The readings of a set variable's value.
Result<ThresholdPair, Fatal> read_threshold(std::string_view name, std::string_view value);
Result<std::uint64_t, Fatal> read_shuffle_seed(std::string_view value);
Result<std::size_t, Fatal> read_thread_count(std::string_view value);

// The value of `name` when it is set.
std::optional<std::string> setting_variable(const Environment& environment, std::string_view name);

// Whether `name` is set to anything other than "0".
bool switch_variable(const Environment& environment, std::string_view name);

// The pair in `name` ("WARN_TIME,CRITICAL_TIME" in milliseconds), or
// `fallback` when it is not set.
Result<ThresholdPair, Fatal> threshold_variable(const Environment& environment, std::string_view name,
                                                ThresholdPair fallback);

// TEST_SHUFFLE_SEED as an unsigned 64-bit number, when set.
Result<std::optional<std::uint64_t>, Fatal> shuffle_seed_variable(const Environment& environment);

// TEST_THREADS as a positive machine-word number, when set.
Result<std::optional<std::size_t>, Fatal> thread_count_variable(const Environment& environment);

}  // namespace runner
