/*
 * Builds the text of a failure report in two halves, head and tail, which failure_report joins
 * around the message. The ending is settled beforehand by next_report_ending, which reads the
 * environment and spends the process-wide flag, so building the text spends nothing and may be
 * repeated with the same arguments.
 */
#include "runner/diagnostics/failure_report.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "runner/diagnostics/backtrace.hpp"

namespace runner {

namespace {

// Process-wide: the note belongs to the first report of the whole process.
std::atomic<bool> first_report_written{false};

}  // namespace

// The exchange reads and sets the flag in one step, so when two threads fail at once just one of
// them finds it false.
bool claim_first_report() { return !first_report_written.exchange(true); }

ReportEnding next_report_ending(const Environment& environment) {
  ReportEnding ending;
  ending.backtraces = backtraces_enabled(environment);
  ending.first_report = claim_first_report();
  return ending;
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

FailureReportFrame failure_report_frame(std::string_view thread_name, std::uint64_t thread_id,
                                        const std::optional<SourcePosition>& position, ReportEnding ending,
                                        const std::vector<void*>& frames) {
  FailureReportFrame frame;
  std::string& head = frame.head;
  head = "\nthread '";
  head += thread_name;
  head += "' (";
  head += std::to_string(thread_id);
  head += ") failed";
  if (position) {
    head += " at ";
    head += position->file;
    head += ':';
    head += std::to_string(position->line);
    head += ':';
    head += std::to_string(position->column);
  }
  head += ":\n";
  // Closes the message's last line, so a message needs no line feed of its own.
  frame.tail = "\n";
  if (ending.backtraces) {
    // Empty frames mean the stack is captured at this point, which shows where the report is
    // built.
    frame.tail += render_backtrace(frames.empty() ? capture_backtrace() : frames);
  } else if (ending.first_report) {
    frame.tail += "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";
  }
  return frame;
}

std::string failure_report(std::string_view thread_name, std::uint64_t thread_id,
                           const std::optional<SourcePosition>& position, std::string_view message, ReportEnding ending,
                           const std::vector<void*>& frames) {
  FailureReportFrame frame = failure_report_frame(thread_name, thread_id, position, ending, frames);
  std::string text = std::move(frame.head);
  text += message;
  text += frame.tail;
  return text;
}

}  // namespace runner
