/*
 * Renders a run or a listing as text for people, writing as events arrive. A result line is put
 * together in a small buffer that joins plain pieces and lets coloured words through on their own.
 * Results that may be shown again at the end are also stored in sections, which the finish handler
 * prints ahead of the summary line. In a serial run the start event writes the label and the
 * result event completes the same line; in a parallel run the result event writes both.
 */
#include "runner/report/pretty_formatter.hpp"

#include <chrono>
#include <string>

#include "runner/report/console_report.hpp"
#include "runner/report/outcome_words.hpp"
#include "runner/report/seconds_text.hpp"
#include "runner/model/time_thresholds.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

// "test <name> ... " or "test <name> - <mode> ... ".
std::string case_label(const CaseDescriptor& d) {
  std::string_view mode;
  // The order settles cases with several flags: an ignored case shows no mode, an expected failure
  // beats both build modes, and "compile fail" beats "compile".
  if (d.ignore) {
    mode = {};
  } else if (d.expected_failure.kind != ExpectedFailure::Kind::None) {
    mode = "should panic";
  } else if (d.expects_build_failure) {
    mode = "compile fail";
  } else if (d.build_only) {
    mode = "compile";
  }
  std::string label = "test ";
  label += d.name;
  if (!mode.empty()) {
    label += " - ";
    label += mode;
  }
  label += " ... ";
  return label;
}

// One result line on its way out: plain pieces that follow one another are
// joined and written at once, so with colour off the line is one write; a
// coloured word goes out between them as the writer colours it.
class ResultLine {
 public:
  ResultLine(console::ReportWriter& out, bool use_colour) : out_(out), use_colour_(use_colour) {}
  void text(std::string_view piece) { pending_ += piece; }
  void word(std::string_view word, Colour colour) {
    if (!use_colour_) {
      pending_ += word;
      return;
    }
    // Pending plain text has to go out first, or the coloured word would overtake it.
    flush();
    out_.word(word, colour);
  }
  // Writes what is pending; the line is complete only after this.
  void flush() {
    if (pending_.empty()) return;
    out_.text(pending_);
    pending_.clear();
  }

 private:
  console::ReportWriter& out_;
  bool use_colour_;
  std::string pending_;
};

void write_outcome_word(ResultLine& out, const CompletedTest& result) {
  const TestOutcome& outcome = result.outcome;
  const std::string_view word = outcome_words(outcome.kind).console;
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed: out.word(word, Colour::Green); return;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimeLimitExceeded: out.word(word, Colour::Red); return;
    case TestOutcome::Kind::Ignored:
      if (const std::optional<std::string_view> message = result.ignore_message()) {
        // The message belongs to the coloured word, so "ignored, slow" is yellow as a whole.
        out.word(concat({word, ", ", *message}), Colour::Yellow);
      } else {
        out.word(word, Colour::Yellow);
      }
      return;
    case TestOutcome::Kind::Measured:
      // A median of 1500 and a deviation of 20 read "bench: 1500 ns/iter (+/- 20)", without
      // colour.
      out.text(concat({word, ": ", std::to_string(outcome.samples.median.count()), " ns/iter (+/- ",
                       std::to_string(outcome.samples.deviation.count()), ")"}));
      return;
  }
}

}  // namespace

PrettyFormatter::PrettyFormatter(ColourTerminal& out, bool use_colour, bool parallel,
                                 std::optional<TimeLimits> time_limits, bool show_output)
    : out_(out),
      use_colour_(use_colour),
      parallel_(parallel),
      time_limits_(std::move(time_limits)),
      show_output_(show_output) {}

void PrettyFormatter::on_discovery_start() {}

void PrettyFormatter::on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) {
  out_.write(console::discovered_line(descriptor, kind));
}

void PrettyFormatter::on_discovery_finish(const DiscoverySummary& summary) {
  // The blank line sets the count apart from the case lines; an empty listing has none to set
  // apart.
  if (summary.tests != 0 || summary.benchmarks != 0) out_.write("\n");
  out_.write(console::count_line(summary));
}

void PrettyFormatter::on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  out_.write(console::start_line(case_count, shuffle_seed));
}

void PrettyFormatter::on_case_start(const CaseDescriptor& descriptor) {
  // In a serial run the label stays on screen while the case runs.
  if (!parallel_) out_.write(case_label(descriptor));
}

void PrettyFormatter::on_case_timeout(const CaseDescriptor& descriptor) {
  out_.write(console::timeout_line(descriptor));
}

void PrettyFormatter::on_case_result(const CompletedTest& result, const RunSummary& /*summary*/) {
  const CaseDescriptor& descriptor = result.descriptor;
  const TestOutcome& outcome = result.outcome;
  const std::optional<Duration>& exec_time = result.exec_time;
  console::ReportWriter writer(out_, use_colour_);
  ResultLine out(writer, use_colour_);
  // Labels of cases running side by side would mix on screen, so a parallel run holds each one
  // back until its result is known.
  if (parallel_) out.text(case_label(descriptor));
  write_outcome_word(out, result);
  if (time_limits_ && exec_time) {
    std::string annotation = concat({" <", fixed_seconds(*exec_time, 3), ">"});
    ThresholdPair limits = thresholds_for(*time_limits_, descriptor.case_kind);
    // The critical limit is tested first because a time that reaches it normally reaches the
    // warning limit too. Both bounds are inclusive and use the unrounded time: with limits of 50ms
    // and 100ms, 50ms is yellow and 100ms is red.
    if (*exec_time >= limits.critical_time) {
      out.word(annotation, Colour::Red);
    } else if (*exec_time >= limits.warn_time) {
      out.word(annotation, Colour::Yellow);
    } else {
      out.text(annotation);
    }
  }
  out.text("\n");
  out.flush();

  switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
      // Passing results are kept only when they will be printed, so a long run does not hold on to
      // output it never shows.
      if (show_output_) successes_.add(result);
      break;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: failures_.add(result); break;
    // Kept apart from the other failures so that they are printed under a heading of their own.
    case TestOutcome::Kind::TimeLimitExceeded: time_failures_.add(result); break;
    case TestOutcome::Kind::Ignored:
    case TestOutcome::Kind::Measured: break;
  }
}

bool PrettyFormatter::on_run_finish(const RunSummary& summary) {
  console::ReportWriter out(out_, use_colour_);
  // Unlike the failure sections, this one is written even when no result was added to it.
  if (show_output_) successes_.write(out, "successes");
  if (summary.failed != 0) {
    if (!failures_.empty()) failures_.write(out, "failures");
    if (!time_failures_.empty()) time_failures_.write(out, "failures (time limit exceeded)");
  }
  return console::write_result_line(out, summary);
}

}  // namespace runner
