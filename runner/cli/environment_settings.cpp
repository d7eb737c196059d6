/*
 * Turns environment variables into typed settings, or into a Fatal that carries the message. The
 * `*_variable` functions fetch the text through `setting_variable` and, apart from the plain
 * switch, hand it to the matching `read_*` function. An unset variable yields the fallback or an
 * empty optional, not an error. The `read_*` functions take the text directly, so they can be
 * called without an Environment. No state is kept between calls.
 */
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
constexpr std::uint64_t longest_limit_ms = static_cast<std::uint64_t>(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()).count());

// Used both for the lookup and in the error message, so the two cannot name different variables.
constexpr std::string_view kShuffleSeedVariable = "TEST_SHUFFLE_SEED";
constexpr std::string_view kThreadsVariable = "TEST_THREADS";

// A part of a time-limit variable, or the message when it is not a number.
Result<std::uint64_t, Fatal> duration_part(std::string_view name, std::string_view part) {
  ParsedNumber parsed = parse_unsigned(part, UINT64_MAX);
  if (parsed.error) {
    return failed(Fatal{concat({"Duration value in variable ", name, " is expected to be a number, but got ", part})});
  }
  return parsed.value;
}

// Compares while still unsigned, so a value above INT64_MAX is capped before the cast could make
// it negative: 10000000000000 becomes 9223372036854.
std::chrono::milliseconds capped(std::uint64_t ms) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms < longest_limit_ms ? ms : longest_limit_ms));
}

// A set variable's reading, as an optional value.
template <typename T>
Result<std::optional<T>, Fatal> when_set(Result<T, Fatal> reading) {
  // A failed reading must stay a failure; as an empty optional it would look like an unset
  // variable.
  if (!reading) return failed(std::move(reading).error());
  return std::optional<T>(std::move(reading).value());
}

}  // namespace

std::optional<std::string> setting_variable(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = environment.get(name);
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

bool switch_variable(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = setting_variable(environment, name);
  // Only the exact text "0" switches off: an empty value, "00" and "false" all count as on.
  return value && *value != "0";
}

Result<ThresholdPair, Fatal> read_threshold(std::string_view name, std::string_view value) {
  std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) {
    return failed(
        Fatal{concat({"Duration variable ", name, " expected to have 2 numbers separated by comma, but got ", value})});
  }
  auto warn = duration_part(name, value.substr(0, comma));
  if (!warn) return failed(warn.error());
  auto critical = duration_part(name, value.substr(comma + 1));
  if (!critical) return failed(critical.error());
  // Checked before capping: two huge values in the wrong order would otherwise both shrink to the
  // cap and pass as equal. Equal times are accepted.
  if (*warn > *critical) {
    return failed(Fatal{"Test execution warn time should be less or equal to the critical time"});
  }
  return ThresholdPair{capped(*warn), capped(*critical)};
}

Result<std::uint64_t, Fatal> read_shuffle_seed(std::string_view value) {
  ParsedNumber parsed = parse_unsigned(value, UINT64_MAX);
  if (parsed.error) return failed(Fatal{concat({kShuffleSeedVariable, " is `", value, "`, should be a number."})});
  return parsed.value;
}

Result<std::size_t, Fatal> read_thread_count(std::string_view value) {
  ParsedNumber parsed = parse_unsigned(value, SIZE_MAX);
  // Zero parses as a number but gets the same message as malformed text, so a returned count is at
  // least 1.
  if (parsed.error || parsed.value == 0) {
    return failed(Fatal{concat({kThreadsVariable, " is `", value, "`, should be a positive integer."})});
  }
  return static_cast<std::size_t>(parsed.value);
}

Result<ThresholdPair, Fatal> threshold_variable(const Environment& environment, std::string_view name,
                                                ThresholdPair fallback) {
  std::optional<std::string> value = setting_variable(environment, name);
  // The fallback is returned as given, without the order check or the cap.
  if (!value) return fallback;
  return read_threshold(name, *value);
}

Result<std::optional<std::uint64_t>, Fatal> shuffle_seed_variable(const Environment& environment) {
  std::optional<std::string> value = setting_variable(environment, kShuffleSeedVariable);
  // Success with an empty optional means "not set"; a malformed value is a failure instead.
  if (!value) return std::optional<std::uint64_t>();
  return when_set(read_shuffle_seed(*value));
}

Result<std::optional<std::size_t>, Fatal> thread_count_variable(const Environment& environment) {
  std::optional<std::string> value = setting_variable(environment, kThreadsVariable);
  if (!value) return std::optional<std::size_t>();
  return when_set(read_thread_count(*value));
}

}  // namespace runner
