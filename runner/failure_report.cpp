/*
 * Builds the text of a failure report and, for a fatal error, writes it to standard error and ends
 * the process with status 101. Header and message come first, then a backtrace when the
 * environment turns them on, or else, at most once per process, a note on how to get one.
 */
#include "runner/failure_report.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/thread_name.hpp"

namespace runner {

namespace {

std::atomic<bool> first_report_written{false};

// A name that does not demangle, such as the C symbol `main`, comes back unchanged.
std::string demangle(const char* symbol) {
  int status = 0;
  char* plain = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  if (status != 0 || plain == nullptr) return symbol;
  std::string text(plain);
  std::free(plain);
  return text;
}

std::string render_frames(const std::vector<void*>& frames) {
  std::string text = "stack backtrace:\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char index[32];
    std::snprintf(index, sizeof index, "%4zu: ", i);
    text += index;
    // Zeroed, so that after a failed lookup dli_fname is null and the address stands alone.
    Dl_info info{};
    if (dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr) {
      text += demangle(info.dli_sname);
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "%p", frames[i]);
      text += address;
      if (info.dli_fname != nullptr) {
        text += " in ";
        text += info.dli_fname;
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace

bool backtraces_enabled() {
  const char* value = std::getenv("BACKTRACE");
  // Set but empty counts as on; only unset or exactly `0` is off.
  return value != nullptr && std::strcmp(value, "0") != 0;
}

std::vector<void*> capture_backtrace() {
  // Frames beyond the first 128 are dropped.
  std::vector<void*> frames(128);
  int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  frames.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return frames;
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

std::string failure_report(std::string_view thread_name, std::uint64_t thread_id,
                           const std::optional<SourcePosition>& position, std::string_view message,
                           const std::vector<void*>& frames) {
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
  // Exchanged whether or not backtraces are on, so a first report with a backtrace uses up the
  // note too; being atomic, it lets just one of several threads failing at once carry the note.
  bool first = !first_report_written.exchange(true);
  if (backtraces_enabled()) {
    text += render_frames(frames.empty() ? capture_backtrace() : frames);
  } else if (first) {
    text += "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";
  }
  return text;
}

void fatal_error(std::string_view message) {
  std::fflush(stdout);
  std::string report = failure_report(current_thread_name(), current_thread_id(), std::nullopt, message);
  std::size_t done = 0;
  // write may take only part of the report, so the rest is sent again; an error ends the loop and
  // the process still exits.
  while (done < report.size()) {
    ssize_t n = ::write(STDERR_FILENO, report.data() + done, report.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::_Exit(101);
}

}  // namespace runner
