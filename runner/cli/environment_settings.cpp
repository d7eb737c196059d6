#include "runner/cli/environment_settings.hpp"

#include <chrono>
#include <cstdint>

#include "runner/support/concat.hpp"
#include "runner/support/number_parse.hpp"
#include "runner/support/utf8.hpp"

namespace runner {

namespace {

// Durations are kept as milliseconds but later compared and added in finer
// units, so a huge limit is capped at the longest span that still fits in
// signed 64-bit nanoseconds (about 292 years): in effect, no limit.
constexpr std::uint64_t longest_limit_ms =
    static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()).count());

constexpr std::string_view kShuffleSeedVariable = "TEST_SHUFFLE_SEED";
constexpr std::string_view kThreadsVariable = "TEST_THREADS";

// A part of a time-limit variable, or the message when it is not a number.
Reading<std::uint64_t> duration_part(std::string_view name, std::string_view part) {
  ParsedNumber parsed = parse_unsigned(part, UINT64_MAX);
  if (parsed.error) {
    return SettingError{concat({"Duration value in variable ", name, " is expected to be a number, but got ", part})};
  }
  return parsed.value;
}

std::chrono::milliseconds capped(std::uint64_t ms) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms < longest_limit_ms ? ms : longest_limit_ms));
}

// A set variable's reading, as an optional value.
template <typename T>
Reading<std::optional<T>> when_set(Reading<T> reading) {
  if (reading.failure) return std::move(*reading.failure);
  return std::optional<T>(std::move(reading.value));
}

}  // namespace

std::optional<std::string> setting_variable(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = environment.get(name);
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

bool switch_variable(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = setting_variable(environment, name);
  return value && *value != "0";
}

Reading<ThresholdPair> read_threshold(std::string_view name, std::string_view value) {
  std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) {
    return SettingError{
        concat({"Duration variable ", name, " expected to have 2 numbers separated by comma, but got ", value})};
  }
  auto warn = duration_part(name, value.substr(0, comma));
  if (warn.failure) return std::move(*warn.failure);
  auto critical = duration_part(name, value.substr(comma + 1));
  if (critical.failure) return std::move(*critical.failure);
  if (warn.value > critical.value) {
    return SettingError{"Test execution warn time should be less or equal to the critical time"};
  }
  return ThresholdPair{capped(warn.value), capped(critical.value)};
}

Reading<std::uint64_t> read_shuffle_seed(std::string_view value) {
  ParsedNumber parsed = parse_unsigned(value, UINT64_MAX);
  if (parsed.error) return SettingError{concat({kShuffleSeedVariable, " is `", value, "`, should be a number."})};
  return parsed.value;
}

Reading<std::size_t> read_thread_count(std::string_view value) {
  ParsedNumber parsed = parse_unsigned(value, SIZE_MAX);
  if (parsed.error || parsed.value == 0) {
    return SettingError{concat({kThreadsVariable, " is `", value, "`, should be a positive integer."})};
  }
  return static_cast<std::size_t>(parsed.value);
}

Reading<ThresholdPair> threshold_variable(const Environment& environment, std::string_view name,
                                          ThresholdPair fallback) {
  std::optional<std::string> value = setting_variable(environment, name);
  if (!value) return fallback;
  return read_threshold(name, *value);
}

Reading<std::optional<std::uint64_t>> shuffle_seed_variable(const Environment& environment) {
  std::optional<std::string> value = setting_variable(environment, kShuffleSeedVariable);
  if (!value) return std::optional<std::uint64_t>();
  return when_set(read_shuffle_seed(*value));
}

Reading<std::optional<std::size_t>> thread_count_variable(const Environment& environment) {
  std::optional<std::string> value = setting_variable(environment, kThreadsVariable);
  if (!value) return std::optional<std::size_t>();
  return when_set(read_thread_count(*value));
}

}  // namespace runner
