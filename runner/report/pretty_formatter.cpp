#include "runner/report/pretty_formatter.hpp"

#include <chrono>
#include <string>

#include "runner/report/console_report.hpp"
#include "runner/time_thresholds.hpp"

namespace runner {

namespace {

// "test <name> ... " or "test <name> - <mode> ... ".
std::string case_label(const CaseDescriptor& d) {
  std::string_view mode;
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

void write_outcome_word(ResultLine& out, const CaseDescriptor& d, const TestOutcome& outcome) {
  switch (outcome.kind) {
    case TestOutcome::Kind::Passed: out.word("ok", Colour::Green); return;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: out.word("FAILED", Colour::Red); return;
    case TestOutcome::Kind::Ignored:
      if (d.ignore_message) {
        out.word("ignored, " + std::string(*d.ignore_message), Colour::Yellow);
      } else {
        out.word("ignored", Colour::Yellow);
      }
      return;
    case TestOutcome::Kind::TimeLimitExceeded: out.word("FAILED (time limit exceeded)", Colour::Red); return;
    case TestOutcome::Kind::Measured:
      out.text("bench: " + std::to_string(outcome.samples.median.count()) + " ns/iter (+/- " +
               std::to_string(outcome.samples.deviation.count()) + ")");
      return;
  }
}

}  // namespace

PrettyFormatter::PrettyFormatter(ColourTerminal& out, bool use_colour, bool parallel,
                                 std::optional<TimeLimits> time_limits)
    : out_(out), use_colour_(use_colour), parallel_(parallel), time_limits_(std::move(time_limits)) {}

void PrettyFormatter::on_discovery_start() {}

void PrettyFormatter::on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) {
  out_.write(console::discovered_line(descriptor, kind));
}

void PrettyFormatter::on_discovery_finish(const DiscoverySummary& summary) {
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

void PrettyFormatter::on_case_result(const CaseDescriptor& descriptor, const TestOutcome& outcome,
                                     std::optional<Duration> exec_time, std::string_view /*captured_output*/,
                                     const RunSummary& /*summary*/) {
  console::ReportWriter writer(out_, use_colour_);
  ResultLine out(writer, use_colour_);
  if (parallel_) out.text(case_label(descriptor));
  write_outcome_word(out, descriptor, outcome);
  if (time_limits_ && exec_time) {
    std::string annotation = " <" + console::fixed_seconds(*exec_time, 3) + ">";
    ThresholdPair limits = thresholds_for(*time_limits_, descriptor.case_kind);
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
}

bool PrettyFormatter::on_run_finish(const RunSummary& summary) {
  console::ReportWriter out(out_, use_colour_);
  if (summary.show_output) console::write_results_section(out, summary.successes, "successes");
  if (summary.failed != 0) {
    if (!summary.failures.empty()) console::write_results_section(out, summary.failures, "failures");
    if (!summary.time_failures.empty()) {
      console::write_results_section(out, summary.time_failures, "failures (time limit exceeded)");
    }
  }
  return console::write_result_line(out, summary);
}

}  // namespace runner
