/*
 * Writes the quiet report while results arrive: result characters share a line until it is full or
 * a failing case breaks it. written_ counts the results of the whole run and column_ only the
 * characters on the open line, so a break resets the column and never the progress. on_run_start
 * sets the total that the progress shows, so it has to come before the results. on_run_finish then
 * writes the sections gathered on the way and the closing line.
 */
#include "runner/report/terse_formatter.hpp"

#include <string>

#include "runner/report/console_report.hpp"
#include "runner/report/outcome_words.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

// Result characters per line; the progress " written/total" follows them.
constexpr std::size_t kLineWidth = 87;

}  // namespace

// Built like the other formatters; what it writes does not depend on whether
// cases run in parallel.
TerseFormatter::TerseFormatter(ColourTerminal& out, bool use_colour, bool /*parallel*/, bool show_output)
    : out_(out), use_colour_(use_colour), show_output_(show_output) {}

void TerseFormatter::on_discovery_start() {}

void TerseFormatter::on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) {
  out_.write(console::discovered_line(descriptor, kind));
}

void TerseFormatter::on_discovery_finish(const DiscoverySummary& /*summary*/) {}

void TerseFormatter::on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  expected_total_ = case_count;
  out_.write(console::start_line(case_count, shuffle_seed));
}

void TerseFormatter::on_case_start(const CaseDescriptor& /*descriptor*/) {}

void TerseFormatter::on_case_timeout(const CaseDescriptor& descriptor) {
  out_.write(console::timeout_line(descriptor));
}

std::string TerseFormatter::progress() const {
  std::string text = " ";
  text += std::to_string(written_);
  text += '/';
  text += std::to_string(expected_total_);
  text += '\n';
  return text;
}

void TerseFormatter::write_short(std::string_view mark, std::optional<Colour> colour) {
  console::ReportWriter out(out_, use_colour_);
  if (colour) {
    out.word(mark, *colour);
  } else {
    out.text(mark);
  }
  ++written_;
  ++column_;
  // column_ goes back to 0 at each break, so this holds at the 87th character: 87 % 88 is 87.
  if (column_ % (kLineWidth + 1) == kLineWidth) {
    out.text(progress());
    column_ = 0;
  }
}

void TerseFormatter::on_case_result(const CompletedTest& result, const RunSummary& /*summary*/) {
  switch (result.outcome.kind) {
    case TestOutcome::Kind::Passed:
      write_short(".", Colour::Green);
      if (show_output_) successes_.add(result);
      return;
    case TestOutcome::Kind::Ignored:
      write_short("i", Colour::Yellow);
      if (expected_total_ == 1) {
        const CaseDescriptor& only = result.descriptor;
        // Cleared first, so that an ignored case without a message does not leave the line of an
        // earlier one standing.
        only_ignored_line_.clear();
        if (const std::optional<std::string_view> message = result.ignore_message()) {
          only_ignored_line_ = concat({"test: ", only.name, ", ignore_message: ", *message, "\n\n"});
        }
      }
      return;
    case TestOutcome::Kind::Measured: write_short("b", std::nullopt); return;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimeLimitExceeded: break;
  }
  // A failing case gets a line of its own.
  console::ReportWriter out(out_, use_colour_);
  // An open line is closed before the failing case is counted: after three passes it ends in "
  // 3/9", not " 4/9". With column_ at 0 there is nothing to close, as after a full line or another
  // failure.
  if (column_ != 0) {
    out.text(progress());
    column_ = 0;
  }
  ++written_;
  out.text(concat({result.descriptor.name, " --- "}));
  // The three failing kinds share the word for Failed, so a case over its time limit reads the
  // same here.
  out.word(outcome_words(TestOutcome::Kind::Failed).console, Colour::Red);
  out.text("\n");
  // Cases that only exceeded their time limit are counted but not listed.
  if (result.outcome.kind != TestOutcome::Kind::TimeLimitExceeded) {
    failures_.add(result);
  }
}

bool TerseFormatter::on_run_finish(const RunSummary& summary) {
  console::ReportWriter out(out_, use_colour_);
  if (show_output_) successes_.write(out, "successes");
  // The count decides, not the list: when the only failure exceeded its time limit, the headings
  // still appear with no case under them.
  if (summary.failed != 0) failures_.write(out, "failures");
  bool success = console::write_result_line(out, summary);
  if (expected_total_ == 1 && summary.ignored == 1 && !only_ignored_line_.empty()) out.text(only_ignored_line_);
  return success;
}

}  // namespace runner
