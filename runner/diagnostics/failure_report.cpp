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

bool claim_first_report() { return !first_report_written.exchange(true); }

ReportEnding next_report_ending(const Environment& environment) {
  ReportEnding ending;
  ending.backtraces = backtraces_enabled(environment);
  ending.first_report = claim_first_report();
  return ending;
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

std::string failure_report(std::string_view thread_name, std::uint64_t thread_id,
                           const std::optional<SourcePosition>& position, std::string_view message,
                           ReportEnding ending, const std::vector<void*>& frames) {
  std::string text = "\nthread '";
  text += thread_name;
  text += "' (";
  text += std::to_string(thread_id);
  text += ") failed";
  if (position) {
    text += " at ";
    text += position->file;
    text += ':';
    text += std::to_string(position->line);
    text += ':';
    text += std::to_string(position->column);
  }
  text += ":\n";
  text += message;
  text += '\n';
  if (ending.backtraces) {
    text += render_backtrace(frames.empty() ? capture_backtrace() : frames);
  } else if (ending.first_report) {
    text += "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";
  }
  return text;
}

}  // namespace runner
