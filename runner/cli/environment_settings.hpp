#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runner/support/environment.hpp"
#include "runner/model/fatal.hpp"
#include "runner/model/run_options.hpp"

namespace runner {

// The runner's environment variables. A variable counts as set only when it
// is present and valid UTF-8; a malformed value comes back as the failure
// that ends the process (the entry stops with it, status 101).

// A malformed value: the message of the fatal error that it causes.
using SettingError = Fatal;

// A variable's reading: its value, or why it is malformed.
template <typename T>
using Reading = OrFatal<T>;

// The readings of a set variable's value.
Reading<ThresholdPair> read_threshold(std::string_view name, std::string_view value);
Reading<std::uint64_t> read_shuffle_seed(std::string_view value);
Reading<std::size_t> read_thread_count(std::string_view value);

// The value of `name` when it is set.
std::optional<std::string> setting_variable(const Environment& environment, std::string_view name);

// Whether `name` is set to anything other than "0".
bool switch_variable(const Environment& environment, std::string_view name);

// The pair in `name` ("WARN_TIME,CRITICAL_TIME" in milliseconds), or
// `fallback` when it is not set.
Reading<ThresholdPair> threshold_variable(const Environment& environment, std::string_view name,
                                          ThresholdPair fallback);

// TEST_SHUFFLE_SEED as an unsigned 64-bit number, when set.
Reading<std::optional<std::uint64_t>> shuffle_seed_variable(const Environment& environment);

// TEST_THREADS as a positive machine-word number, when set.
Reading<std::optional<std::size_t>> thread_count_variable(const Environment& environment);

}  // namespace runner
