/*
 * Turns the way a case ended into its TestOutcome, building the message shown when an expected
 * failure did not come as declared. decide_outcome first settles a skip, then lets
 * expected_failure_outcome compare the raised failure with the descriptor's expectation, and last
 * holds a passing result against the critical time. Failure texts go through quoted, so that
 * control characters in them can't disturb the report. Nothing is kept between calls: the result
 * follows from the arguments alone.
 */
#include "runner/execution/decide_outcome.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "runner/model/time_thresholds.hpp"
#include "runner/support/utf8.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

// `text` in double quotes, with backslash, double quote and control
// characters escaped (\0 \t \n \r by name, the others as \u{hex}). Bytes that
// are not valid UTF-8 are shown as U+FFFD.
std::string quoted(std::string_view text) {
  // Decoding first means the loop below steps over well-formed UTF-8.
  const std::string decoded = decode_utf8_lossy(text);
  std::string out = "\"";
  for (std::size_t i = 0; i < decoded.size();) {
    const Utf8Step character = utf8_step(decoded, i);
    const char32_t c = character.code_point;
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        // The other C0 controls, DEL and the C1 controls U+0080 to U+009F.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
          out += escape;
        } else {
          // A printable character is copied with all its bytes, so é stays the two bytes C3 A9.
          out.append(decoded, i, character.length);
        }
    }
    // Advances by the whole character, since stepping one byte would land inside a multi-byte
    // sequence.
    i += character.length;
  }
  out += '"';
  return out;
}

// The checks run from the least demanding expectation to the most: the text of a failure matters
// only once a substring is expected and the failure is known to carry text.
TestOutcome expected_failure_outcome(const CaseDescriptor& descriptor, const std::optional<RaisedFailure>& failure) {
  const ExpectedFailure& expected = descriptor.expected_failure;
  if (expected.kind == ExpectedFailure::Kind::None) {
    return failure ? TestOutcome::failed() : TestOutcome::passed();
  }
  if (!failure) {
    std::string message = "test did not panic as expected";
    // Without a source path the line and column would mean nothing, so the message ends before the
    // position.
    if (!descriptor.source_path.empty()) {
      message += " at ";
      message += descriptor.source_path;
      append(message, {":", std::to_string(descriptor.start_line), ":", std::to_string(descriptor.start_col)});
    }
    return TestOutcome::failed_with_message(std::move(message));
  }
  if (expected.kind == ExpectedFailure::Kind::Any) return TestOutcome::passed();
  if (!failure->is_text) {
    return TestOutcome::failed_with_message(
        concat({"expected panic with string value,\n found non-string value: `", failure->type_name,
                "`\n     expected substring: ", quoted(expected.text)}));
  }
  // The search is case-sensitive, and an empty expected text is found at position 0, so it accepts
  // any text failure.
  if (failure->text.find(expected.text) != std::string::npos) return TestOutcome::passed();
  return TestOutcome::failed_with_message(
      concat({"panic did not contain expected string\n      panic message: ", quoted(failure->text),
              "\n expected substring: ", quoted(expected.text)}));
}

}  // namespace

TestOutcome decide_outcome(const CaseDescriptor& descriptor, const std::optional<RaisedFailure>& failure,
                           const std::optional<TimeLimits>& time_limits, std::optional<Duration> exec_time,
                           const std::optional<std::string>& skip_reason) {
  // A failure outweighs a skip: a case that gave a reason and also failed is judged by its
  // failure.
  if (skip_reason && !failure) return TestOutcome::skipped(*skip_reason);
  TestOutcome outcome = expected_failure_outcome(descriptor, failure);
  // Both optionals are tested before they are read. Reaching the critical time exactly already
  // counts as exceeding it, and an outcome other than Passed keeps its own kind and message.
  if (outcome.kind == TestOutcome::Kind::Passed && time_limits && time_limits->ensure_time && exec_time &&
      *exec_time >= thresholds_for(*time_limits, descriptor.case_kind).critical_time) {
    return TestOutcome::time_limit_exceeded();
  }
  return outcome;
}

}  // namespace runner
