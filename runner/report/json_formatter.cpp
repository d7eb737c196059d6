/*
 * Turns listing and run events into lines of JSON. Each handler chains calls on a JsonLine, which
 * appends members to one string, and passes the finished string to the terminal in a single write.
 * The members therefore appear in the order of the calls, and moving a call changes the output.
 * Handlers with optional members keep the builder in a variable and add those members
 * conditionally before finish closes the object.
 */
#include "runner/report/json_formatter.hpp"

#include <string>
#include <utility>

#include "runner/report/json_text.hpp"
#include "runner/report/outcome_words.hpp"
#include "runner/report/seconds_text.hpp"

namespace runner {

namespace {

// Builds one line: "{ ", the members joined by ", ", " }" and a line feed.
// A member is the quoted key, ": " and the value.
class JsonLine {
 public:
  // A fixed word of the format, quoted.
  JsonLine& word(std::string_view key, std::string_view word) {
    // Nothing is escaped on this path, so the word must not contain a quote, a backslash or a
    // control byte. Text from outside the format goes through text instead.
    key_start(key);
    line_ += '"';
    line_ += word;
    line_ += '"';
    return *this;
  }
  // Any text, escaped and quoted.
  JsonLine& text(std::string_view key, std::string_view value) {
    key_start(key);
    line_ += '"';
    append_json_text(line_, value);
    line_ += '"';
    return *this;
  }
  JsonLine& count(std::string_view key, std::uint64_t value) { return bare(key, std::to_string(value)); }
  JsonLine& flag(std::string_view key, bool value) { return bare(key, value ? "true" : "false"); }
  // The value is written as it is, without quotes, so it must already be a complete JSON number,
  // true or false.
  JsonLine& bare(std::string_view key, std::string_view value) {
    key_start(key);
    line_ += value;
    return *this;
  }

  // The finished line; the builder is spent afterwards.
  std::string finish() {
    line_ += " }\n";
    return std::move(line_);
  }

 private:
  // An empty line_ marks the first member, which opens the object; later members get a comma
  // instead. The key is copied unescaped, so callers pass plain literals.
  void key_start(std::string_view key) {
    line_ += line_.empty() ? "{ \"" : ", \"";
    line_ += key;
    line_ += "\": ";
  }

  std::string line_;
};

}  // namespace

void JsonReportFormatter::on_discovery_start() {
  out_.write(JsonLine().word("type", "suite").word("event", "discovery").finish());
}

void JsonReportFormatter::on_case_discovered(const CaseDescriptor& d, std::string_view kind) {
  // The kind becomes the type without escaping, so it has to be a fixed word such as "test" or
  // "benchmark". A missing ignore message is written as an empty string, which keeps the set of
  // keys the same for every discovered case.
  out_.write(JsonLine()
                 .word("type", kind)
                 .word("event", "discovered")
                 .text("name", d.name)
                 .flag("ignore", d.ignore)
                 .text("ignore_message", d.ignore_message.value_or(""))
                 .text("source_path", d.source_path)
                 .count("start_line", d.start_line)
                 .count("start_col", d.start_col)
                 .count("end_line", d.end_line)
                 .count("end_col", d.end_col)
                 .finish());
}

void JsonReportFormatter::on_discovery_finish(const DiscoverySummary& summary) {
  out_.write(JsonLine()
                 .word("type", "suite")
                 .word("event", "completed")
                 .count("tests", summary.tests)
                 .count("benchmarks", summary.benchmarks)
                 .count("total", summary.tests + summary.benchmarks)
                 .count("ignored", summary.ignored)
                 .finish());
}

void JsonReportFormatter::on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  JsonLine line;
  line.word("type", "suite").word("event", "started").count("test_count", case_count);
  // The key is left out when the run is not shuffled. A seed is printed as an integer, so even the
  // largest 64-bit value keeps all its digits.
  if (shuffle_seed) line.count("shuffle_seed", *shuffle_seed);
  out_.write(line.finish());
}

void JsonReportFormatter::on_case_start(const CaseDescriptor& d) {
  out_.write(JsonLine().word("type", "test").word("event", "started").text("name", d.name).finish());
}

void JsonReportFormatter::on_case_timeout(const CaseDescriptor& d) {
  out_.write(JsonLine().word("type", "test").word("event", "timeout").text("name", d.name).finish());
}

void JsonReportFormatter::on_case_result(const CompletedTest& result, const RunSummary& /*summary*/) {
  const CaseDescriptor& d = result.descriptor;
  const TestOutcome& outcome = result.outcome;
  const std::string& captured_output = result.captured_output;
  JsonLine line;
  // A measurement has its own line shape and returns early, so its execution time and captured
  // output are not written.
  if (outcome.kind == TestOutcome::Kind::Measured) {
    // Sample values are nanoseconds per iteration, as plain numbers. The
    // samples carry no throughput, so "mib_per_second" never applies.
    out_.write(line.word("type", "bench")
                   .text("name", d.name)
                   .bare("median", shortest_decimal(static_cast<double>(outcome.samples.median.count())))
                   .bare("deviation", shortest_decimal(static_cast<double>(outcome.samples.deviation.count())))
                   .finish());
    return;
  }
  line.word("type", "test").text("name", d.name).word("event", outcome_words(outcome.kind).event);
  if (result.exec_time) line.bare("exec_time", seconds_text(*result.exec_time));
  // Empty output never produces a "stdout" key. Output of a passed case needs show_output_; output
  // of the other outcomes handled here is shown regardless.
  const bool show = !captured_output.empty() && (outcome.kind != TestOutcome::Kind::Passed || show_output_);
  // Every text is made valid UTF-8 as it is escaped, captured output too.
  if (show) line.text("stdout", captured_output);
  // Adds at most one closing member that explains the outcome. An ignored case without a message
  // gets none, unlike the discovery line, which writes an empty string.
  switch (outcome.kind) {
    case TestOutcome::Kind::FailedWithMessage: line.text("message", outcome.message); break;
    case TestOutcome::Kind::Ignored:
      if (const std::optional<std::string_view> message = result.ignore_message()) line.text("message", *message);
      break;
    case TestOutcome::Kind::TimeLimitExceeded: line.word("reason", "time limit exceeded"); break;
    default: break;
  }
  out_.write(line.finish());
}

bool JsonReportFormatter::on_run_finish(const RunSummary& summary) {
  // The same value picks the event word and is returned, so the line and the caller's result
  // cannot disagree.
  const bool success = summary.succeeded();
  JsonLine line;
  line.word("type", "suite")
      .word("event", success ? "ok" : "failed")
      .count("passed", summary.passed)
      .count("failed", summary.failed)
      .count("ignored", summary.ignored)
      .count("measured", summary.measured)
      .count("filtered_out", summary.filtered_out);
  if (summary.exec_time) line.bare("exec_time", seconds_text(*summary.exec_time));
  out_.write(line.finish());
  return success;
}

}  // namespace runner
