/*
 * Turns environment variables into typed settings. Each reader fetches its text through
 * setting_variable, so an unset variable and one that is not valid UTF-8 look alike and leave the
 * caller's default in force. A number or threshold pair that is present but malformed is reported
 * through fatal_error instead of being replaced by a default.
 */
#include "runner/environment_settings.hpp"

#include <chrono>
#include <cstdint>
#include <variant>

#include "runner/fatal_error.hpp"
#include "runner/failure_report.hpp"
#include "runner/number_parse.hpp"
#include "runner/utf8.hpp"

namespace runner {

namespace {

// Durations are kept as milliseconds but later compared and added in finer
// units, so a huge limit is capped at the longest span that still fits in
// signed 64-bit nanoseconds (about 292 years): in effect, no limit.
constexpr std::uint64_t longest_limit_ms =
    static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()).count());

std::uint64_t duration_part(std::string_view name, std::string_view part) {
  auto parsed = parse_unsigned(part, UINT64_MAX);
  if (std::holds_alternative<NumberError>(parsed)) {
    fatal_error("Duration value in variable " + std::string(name) + " is expected to be a number, but got " +
                std::string(part));
  }
  // Relies on fatal_error not returning: with an error still in the variant, std::get would throw.
  return std::get<std::uint64_t>(parsed);
}

// The comparison is made before the cast, so a value above the signed range is cut to the limit
// rather than turning negative.
std::chrono::milliseconds capped(std::uint64_t ms) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms < longest_limit_ms ? ms : longest_limit_ms));
}

}  // namespace

std::optional<std::string> setting_variable(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = environment.get(name);
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// Only the exact text "0" switches off. An empty value, "00" and "false" all count as on.
bool switch_variable(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = setting_variable(environment, name);
  return value && *value != "0";
}

ThresholdPair threshold_variable(const Environment& environment, std::string_view name, ThresholdPair fallback) {
  std::optional<std::string> value = setting_variable(environment, name);
  if (!value) return fallback;
  std::size_t comma = value->find(',');
  if (comma == std::string::npos) {
    fatal_error("Duration variable " + std::string(name) + " expected to have 2 numbers separated by comma, but got " +
                *value);
  }
  std::string_view text = *value;
  std::uint64_t warn = duration_part(name, text.substr(0, comma));
  // For a value such as "5," the position after the comma equals the size, which substr accepts,
  // giving an empty part.
  std::uint64_t critical = duration_part(name, text.substr(comma + 1));
  // Compared before capping, since two oversized values would both become the limit and hide a
  // wrong order. Equal values are accepted.
  if (warn > critical) fatal_error("Test execution warn time should be less or equal to the critical time");
  return ThresholdPair{capped(warn), capped(critical)};
}

// Zero is a usable seed here, so no value means that the variable is unset or unreadable as text.
std::optional<std::uint64_t> shuffle_seed_variable(const Environment& environment) {
  constexpr std::string_view name = "TEST_SHUFFLE_SEED";
  std::optional<std::string> value = setting_variable(environment, name);
  if (!value) return std::nullopt;
  auto parsed = parse_unsigned(*value, UINT64_MAX);
  if (std::holds_alternative<NumberError>(parsed)) {
    fatal_error(std::string(name) + " is `" + *value + "`, should be a number.");
  }
  return std::get<std::uint64_t>(parsed);
}

std::optional<std::size_t> thread_count_variable(const Environment& environment) {
  constexpr std::string_view name = "TEST_THREADS";
  std::optional<std::string> value = setting_variable(environment, name);
  if (!value) return std::nullopt;
  auto parsed = parse_unsigned(*value, SIZE_MAX);
  // The error test comes first, so std::get runs only when a number is held.
  if (std::holds_alternative<NumberError>(parsed) || std::get<std::uint64_t>(parsed) == 0) {
    fatal_error(std::string(name) + " is `" + *value + "`, should be a positive integer.");
  }
  return static_cast<std::size_t>(std::get<std::uint64_t>(parsed));
}

}  // namespace runner
