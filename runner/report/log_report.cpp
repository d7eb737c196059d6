/*
 * Appends one line to the log file for each listed case or handled result. Both handlers build the
 * line in memory and hand it to a shared write routine, which adds the newline and flushes before
 * the handler returns. The object owns the stream from construction to destruction.
 */
#include "runner/report/log_report.hpp"

#include <cerrno>
#include <system_error>

#include "runner/support/os_error.hpp"
#include "runner/report/outcome_words.hpp"
#include "runner/report/seconds_text.hpp"
#include "runner/support/concat.hpp"

namespace runner {

LogReport::LogReport(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) throw IoError(std::error_code(errno, std::system_category()));
}

// The constructor throws when opening fails, so no object with a null stream ever gets here.
LogReport::~LogReport() { std::fclose(file_); }

void LogReport::on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) {
  std::string line(kind);
  line += ' ';
  line += descriptor.name;
  write_line(line);
}

void LogReport::on_case_result(const CompletedTest& result, const RunSummary& /*summary*/) {
  const CaseDescriptor& descriptor = result.descriptor;
  std::string line(outcome_words(result.outcome.kind).log);
  if (result.outcome.kind == TestOutcome::Kind::FailedWithMessage) {
    line += ": ";
    line += result.outcome.message;
  } else if (const std::optional<std::string_view> message = result.ignore_message();
             result.outcome.kind == TestOutcome::Kind::Ignored && message) {
    line += ": ";
    line += *message;
  }
  line += ' ';
  line += descriptor.name;
  if (result.exec_time) append(line, {" <", fixed_seconds(*result.exec_time, 3), ">"});
  write_line(line);
}

void LogReport::write_line(std::string_view line) {
  // A short write need not set errno; clearing it keeps an older error from being reported, with
  // EIO as the fallback.
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF ||
      std::fflush(file_) != 0) {
    throw IoError(std::error_code(errno != 0 ? errno : EIO, std::system_category()));
  }
}

}  // namespace runner
