#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/model/outcome.hpp"
#include "runner/terminal/colour_terminal.hpp"
#include "runner/model/run_summary.hpp"

namespace runner::console {

// Writes human-readable report text to a terminal one piece at a time, each
// piece flushed by the terminal; words are coloured only when colour is on.
class ReportWriter {
 public:
  ReportWriter(ColourTerminal& out, bool use_colour) : out_(out), use_colour_(use_colour) {}
  void text(std::string_view piece) { out_.write(piece); }
  // The word in `colour` when colour is on (foreground, word, reset), else plain.
  void word(std::string_view word, Colour colour);

 private:
  ColourTerminal& out_;
  bool use_colour_;
};

// A closing section of a console report: the captured output of its cases,
// kept in the order they were added, and their names, listed sorted.
class ResultsSection {
 public:
  // Adds a result: its captured output, followed directly by "note: " and
  // the message for FailedWithMessage (none is shown when that is empty).
  void add(const CompletedTest& result);
  bool empty() const { return names_.empty(); }
  // A heading, the output of each case that has some, the heading again and
  // the case names sorted by their bytes. Sorts the kept names in place.
  void write(ReportWriter& out, std::string_view heading);

 private:
  std::string outputs_;                  // "---- <name> stdout ----\n<output>\n" for each case with output
  std::vector<std::string_view> names_;  // the descriptors' names, which outlive the report
};

// "\nrunning N test(s)[ (shuffle seed: S)]\n".
std::string start_line(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed);

// "<name>: <kind>\n", a listing line.
std::string discovered_line(const CaseDescriptor& descriptor, std::string_view kind);

// "N test(s), M benchmark(s)\n", the listing's count line.
std::string count_line(const DiscoverySummary& summary);

// The long-running warning for a case.
std::string timeout_line(const CaseDescriptor& descriptor);

// The "test result: ..." line with its blank lines around it; returns true
// exactly when no case failed.
bool write_result_line(ReportWriter& out, const RunSummary& summary);

}  // namespace runner::console
