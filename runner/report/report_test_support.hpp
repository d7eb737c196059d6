#pragma once

// Test support for the console report formats: a terminal that records what
// it receives and can be told to fail, and a driver that feeds a formatter
// the calls a run makes. Used only by the *_test.cpp files.

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/terminal/colour_terminal.hpp"
#include "runner/support/os_error.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/model/run_summary.hpp"
#include "runner/model/sample_case_names_test_support.hpp"

namespace runner::testing_support {

// Records written bytes, and the same bytes with colour calls marked as
// "<red>" ... "</>". Fails with IoError (broken pipe) on the operation with
// index `fail_at` (writes and colour calls counted together from 0).
class RecordingTerminal final : public ColourTerminal {
 public:
  explicit RecordingTerminal(std::optional<std::size_t> fail_at = std::nullopt) : fail_at_(fail_at) {}

  void write(std::string_view bytes) override {
    operation();
    text_ += bytes;
    marked_ += bytes;
  }
  bool set_foreground(Colour colour) override {
    operation();
    ++colour_calls_;
    marked_ += "<" + colour_name(colour) + ">";
    return true;
  }
  bool reset() override {
    operation();
    ++colour_calls_;
    marked_ += "</>";
    return true;
  }

  const std::string& text() const { return text_; }
  const std::string& marked() const { return marked_; }
  std::size_t colour_calls() const { return colour_calls_; }
  std::size_t operations() const { return operations_; }

 private:
  static std::string colour_name(Colour colour) {
    switch (colour) {
      case Colour::Red: return "red";
      case Colour::Green: return "green";
      case Colour::Yellow: return "yellow";
      case Colour::Cyan: return "cyan";
      default: return "colour" + std::to_string(static_cast<unsigned>(colour));
    }
  }
  void operation() {
    if (fail_at_ && operations_ == *fail_at_) throw IoError(std::error_code(EPIPE, std::system_category()));
    ++operations_;
  }

  std::optional<std::size_t> fail_at_;
  std::size_t operations_ = 0;
  std::size_t colour_calls_ = 0;
  std::string text_;
  std::string marked_;
};

// A plain case row named `name`.
inline CaseDescriptor case_row(std::string_view name) {
  CaseDescriptor d;
  d.name = name;
  d.case_kind = CaseKind::Integration;
  return d;
}

// One result as a run would hand it to the formatter.
struct FakeResult {
  CaseDescriptor descriptor;
  TestOutcome outcome;
  std::string output{};
  std::optional<Duration> exec_time{};
};

// Drives a formatter through a run: start, then per result on_case_start
// (serial runs start each case just before its result) and on_case_result
// followed by the summary's bookkeeping, then on_run_finish.
class FakeRun {
 public:
  FakeRun(ReportFormatter& formatter, std::size_t total, std::size_t filtered_out = 0) : formatter_(formatter) {
    summary_.total = total;
    summary_.filtered_out = filtered_out;
  }

  void start(std::optional<std::uint64_t> seed = std::nullopt) { formatter_.on_run_start(summary_.total, seed); }

  void result(const FakeResult& r) {
    formatter_.on_case_start(r.descriptor);
    const CompletedTest completed{0, r.descriptor, r.outcome, r.exec_time, r.output};
    formatter_.on_case_result(completed, summary_);
    record_result(summary_, completed);
  }

  bool finish(std::optional<Duration> exec_time) {
    summary_.exec_time = exec_time;
    return formatter_.on_run_finish(summary_);
  }


 private:
  ReportFormatter& formatter_;
  RunSummary summary_;
};

// Lines joined with line ends, each line ended: the form the examples of
// complete outputs are written in.
inline std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + "\n";
  return text;
}

// The finishing order of the report examples: golden_setup is the fourth to
// finish.
inline const std::vector<std::string_view> kFinishOrder = {
    "golden_deliver",         "golden_cleanup_session_empty", "golden_list_empty",  "golden_setup",
    "golden_stop_all",        "golden_deliver_no_target",     "golden_unknown_cmd", "golden_session_resume_empty",
    "golden_stop_nonexistent"};

// The captured output of the failing case in the examples.
inline const std::string kFailureReport =
    "\nthread 'golden_setup' (4242) failed at tests/golden_kivo/cases.cpp:188:4:\n"
    "exit code of setup: expected 0, got 1\n"
    "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

// Runs the nine cases in finishing order; `failing` (if any) fails with the
// failure report as its captured output. Returns the success flag.
inline bool run_nine(ReportFormatter& formatter, std::string_view failing = {}) {
  using namespace std::chrono_literals;
  FakeRun run(formatter, 9);
  run.start();
  for (std::string_view name : kFinishOrder) {
    if (name == failing) {
      run.result({case_row(name), TestOutcome::failed(), kFailureReport});
    } else {
      run.result({case_row(name), TestOutcome::passed()});
    }
  }
  return run.finish(1070ms);
}

}  // namespace runner::testing_support
