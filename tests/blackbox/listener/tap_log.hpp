#pragma once

// A listener that writes a TAP-like log of the run to the file LISTENER_LOG
// names (nothing when unset), notes any event that comes on another thread
// than the one that made it, and throws from the event LISTENER_THROW names.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "runner/listener.hpp"

namespace listener_test {

class TapLog final : public runner::Listener {
 public:
  TapLog() {
    if (const char* path = std::getenv("LISTENER_LOG")) {
      file_ = std::fopen(path, "w");
      if (!file_) throw std::runtime_error(std::string("cannot create ") + path);
    }
  }
  ~TapLog() override {
    if (file_) std::fclose(file_);
  }
  TapLog(const TapLog&) = delete;
  TapLog& operator=(const TapLog&) = delete;

  void on_run_start(const runner::RunStartEvent& event) override {
    event_on_my_thread("run_start");
    write("TAP version 13\n1.." + std::to_string(event.case_count) + "\n");
  }
  void on_case_start(const runner::CaseStartEvent& event) override {
    event_on_my_thread("case_start");
    write("# start " + std::string(event.name) + "\n");
  }
  void on_case_end(const runner::CaseEndEvent& event) override {
    event_on_my_thread("case_end");
    using Outcome = runner::CaseEndEvent::Outcome;
    const bool ok = event.outcome != Outcome::Failed && event.outcome != Outcome::TimeLimitExceeded;
    std::string line = (ok ? "ok " : "not ok ") + std::to_string(++number_) + " - " + std::string(event.name);
    if (event.outcome == Outcome::Ignored) line += " # SKIP " + std::string(event.message);
    line += event.duration ? " (timed)\n" : "\n";
    // A failed check's report is in the output, its message on the line
    // after "failed at".
    if (!ok) line += "#   failure: " + line_after(event.output, " failed at ") + "\n";
    if (!event.output.empty()) line += "#   output: " + line_after(event.output, "") + "\n";
    write(line);
  }
  void on_run_end(const runner::RunEndEvent& event) override {
    event_on_my_thread("run_end");
    write("# passed " + std::to_string(event.passed) + ", failed " + std::to_string(event.failed) + ", ignored " +
          std::to_string(event.ignored) + ", filtered out " + std::to_string(event.filtered_out) + "\n");
  }

 private:
  // The line of `text` after the first line that holds `mark` (the first
  // line when `mark` is empty).
  static std::string line_after(std::string_view text, std::string_view mark) {
    if (!mark.empty()) {
      const std::size_t at = text.find(mark);
      text = at == std::string_view::npos ? std::string_view() : text.substr(text.find('\n', at) + 1);
    }
    return std::string(text.substr(0, text.find('\n')));
  }

  void event_on_my_thread(const char* event) {
    if (std::this_thread::get_id() != made_on_) write(std::string("# ") + event + " came on another thread\n");
    const char* throw_at = std::getenv("LISTENER_THROW");
    if (throw_at && std::string_view(throw_at) == event) throw std::runtime_error("the log is closed");
  }
  void write(const std::string& text) {
    if (file_) std::fputs(text.c_str(), file_);
  }

  std::FILE* file_ = nullptr;
  std::thread::id made_on_ = std::this_thread::get_id();
  int number_ = 0;
};

}  // namespace listener_test
