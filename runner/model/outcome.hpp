#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runner/bencher.hpp"
#include "runner/case_descriptor.hpp"

namespace runner {

// What became of one case. `message` is used by FailedWithMessage, and by
// Ignored when the body skipped itself (`skipped_at_run_time`: its reason),
// `samples` by Measured only.
struct TestOutcome {
  enum class Kind { Passed, Failed, FailedWithMessage, Ignored, Measured, TimeLimitExceeded };
  Kind kind = Kind::Passed;
  std::string message{};
  BenchSamples samples{};
  bool skipped_at_run_time = false;

  static TestOutcome passed() { return {Kind::Passed}; }
  static TestOutcome failed() { return {Kind::Failed}; }
  static TestOutcome failed_with_message(std::string text) { return {Kind::FailedWithMessage, std::move(text)}; }
  static TestOutcome ignored() { return {Kind::Ignored}; }
  static TestOutcome skipped(std::string reason) { return {Kind::Ignored, std::move(reason), {}, true}; }
  static TestOutcome measured(BenchSamples s) { return {Kind::Measured, {}, s}; }
  static TestOutcome time_limit_exceeded() { return {Kind::TimeLimitExceeded}; }

  // Failed, FailedWithMessage and TimeLimitExceeded are failing outcomes.
  bool is_failing() const {
    return kind == Kind::Failed || kind == Kind::FailedWithMessage || kind == Kind::TimeLimitExceeded;
  }
};

// A finished case as it travels from its thread to the run loop. The
// descriptor is the selected copy (its ignore flag as selection left it).
struct CompletedTest {
  std::size_t id = 0;
  CaseDescriptor descriptor{};
  TestOutcome outcome{};
  std::optional<Duration> exec_time{};
  std::string captured_output{};

  // The message an Ignored case is reported with: the reason its body gave
  // when it skipped itself, else its declared ignore message.
  std::optional<std::string_view> ignore_message() const {
    if (outcome.skipped_at_run_time) return std::string_view(outcome.message);
    return descriptor.ignore_message;
  }
};

}  // namespace runner
