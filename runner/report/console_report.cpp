/*
 * Builds the text that a console report is made of: the opening line, listing lines, the closing
 * sections and the final result line. The line builders return a whole string and write nothing,
 * while ReportWriter, ResultsSection::write and write_result_line send pieces to the terminal in
 * reading order. A section gathers results through add and renders them in write, so the results
 * have to be added first.
 */
#include "runner/report/console_report.hpp"

#include <algorithm>

#include "runner/report/seconds_text.hpp"
#include "runner/support/utf8.hpp"
#include "runner/support/concat.hpp"

namespace runner::console {

void ReportWriter::word(std::string_view word, Colour colour) {
  if (!use_colour_) {
    out_.write(word);
    return;
  }
  out_.set_foreground(colour);
  out_.write(word);
  out_.reset();
}

void ResultsSection::add(const CompletedTest& result) {
  names_.push_back(result.descriptor.name);
  const bool noted = result.outcome.kind == TestOutcome::Kind::FailedWithMessage;
  // The name is already kept at this point, so a silent case still appears in the section's list
  // and makes empty() false.
  if (result.captured_output.empty() && !noted) return;
  std::string output = result.captured_output;
  if (noted) append(output, {"note: ", result.outcome.message});
  // The added line feed follows the output's own: "out\n" from b_fail becomes "---- b_fail stdout
  // ----\nout\n\n", with a blank line after the block.
  append(outputs_, {"---- ", result.descriptor.name, " stdout ----\n", decode_utf8_lossy(output), "\n"});
}

std::string start_line(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) {
  std::string line = concat({"\nrunning ", std::to_string(case_count), case_count == 1 ? " test" : " tests"});
  if (shuffle_seed) append(line, {" (shuffle seed: ", std::to_string(*shuffle_seed), ")"});
  line += '\n';
  return line;
}

std::string discovered_line(const CaseDescriptor& descriptor, std::string_view kind) {
  std::string line(descriptor.name);
  line += ": ";
  line += kind;
  line += '\n';
  return line;
}

std::string count_line(const DiscoverySummary& summary) {
  auto counted = [](std::size_t n, const char* noun) {
    return concat({std::to_string(n), " ", noun, n == 1 ? "" : "s"});
  };
  return concat({counted(summary.tests, "test"), ", ", counted(summary.benchmarks, "benchmark"), "\n"});
}

std::string timeout_line(const CaseDescriptor& descriptor) {
  std::string line = "test ";
  line += descriptor.name;
  line += " has been running for over 60 seconds\n";
  return line;
}

void ResultsSection::write(ReportWriter& out, std::string_view heading) {
  const std::string heading_line = concat({"\n", heading, ":\n"});
  out.text(heading_line);
  if (!outputs_.empty()) {
    out.text("\n");
    out.text(outputs_);
  }

  out.text(heading_line);
  // Only the names are sorted. Adding p_says and then a_silent lists a_silent first, while the
  // output blocks stay in the order of adding.
  std::sort(names_.begin(), names_.end());
  std::string list;
  for (std::string_view name : names_) append(list, {"    ", name, "\n"});
  if (!list.empty()) out.text(list);
}

bool write_result_line(ReportWriter& out, const RunSummary& summary) {
  const bool success = summary.succeeded();
  out.text("\ntest result: ");
  if (success) {
    out.word("ok", Colour::Green);
  } else {
    out.word("FAILED", Colour::Red);
  }
  std::string counts =
      concat({". ", std::to_string(summary.passed), " passed; ", std::to_string(summary.failed), " failed; ",
              std::to_string(summary.ignored), " ignored; ", std::to_string(summary.measured), " measured; ",
              std::to_string(summary.filtered_out), " filtered out"});
  // Without a time the line ends after the filtered count; 2s gives "; finished in 2.00s".
  if (summary.exec_time) append(counts, {"; finished in ", fixed_seconds(*summary.exec_time, 2)});
  counts += "\n\n";
  out.text(counts);
  return success;
}

}  // namespace runner::console
