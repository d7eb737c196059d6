#pragma once

// Helpers shared by the tests of the golden component.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/golden/file_system.hpp"
#include "runner/golden/recorder.hpp"
#include "runner/golden/temp_dir.hpp"
#include "runner/support/environment.hpp"

namespace runner::golden::test_support {

// A private folder for one test, removed with all it holds at the end. The
// n-th folder a case makes is named in an environment variable while it
// lives, so that a re-run of the case (an expected death that runs the test
// executable again, as it does under the thread sanitizer) works in the same
// folder as the case that started it; there it is neither made nor removed.
class Scratch {
 public:
  Scratch() : variable_("RUNNER_GOLDEN_TEST_SCRATCH_" + std::to_string(made_on_this_thread()++)) {
    if (const char* given = std::getenv(variable_.c_str())) {
      path_ = given;
      return;
    }
    TempDir made = create_temp_dir(system_temp_dir(Environment::process()));
    if (made.error != 0) throw std::runtime_error("cannot make a scratch folder");
    path_ = made.path;
    made_here_ = true;
    ::setenv(variable_.c_str(), path_.c_str(), 1);
  }
  ~Scratch() {
    if (!made_here_) return;
    ::unsetenv(variable_.c_str());
    remove_tree(path_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  // Each case runs on a thread of its own, so this counts the case's folders.
  static int& made_on_this_thread() {
    thread_local int made = 0;
    return made;
  }

  std::string variable_;
  std::filesystem::path path_;
  bool made_here_ = false;
};

// A temporary stdio stream for a recorder's notes, and what was written to it.
class Notes {
 public:
  Notes() : stream_(std::tmpfile()) {
    if (stream_ == nullptr) throw std::runtime_error("cannot open a temporary file");
  }
  ~Notes() { std::fclose(stream_); }
  Notes(const Notes&) = delete;
  Notes& operator=(const Notes&) = delete;

  std::FILE* stream() const { return stream_; }
  std::string text() const {
    std::fflush(stream_);
    std::rewind(stream_);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stream_)) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* stream_;
};

// A comparing mode that keeps pending values in `pending` and notes the
// golden files read in `references` (each may be null: not kept).
inline RecordMode comparing_with(const PendingFiles* pending, const References* references = nullptr) {
  return RecordMode::State::mode({.pending = pending, .references = references});
}

// A recording mode over `recorder` (which outlives the mode), with pending
// files in `pending` when it is not null.
inline RecordMode recording_with(const Recorder& recorder, const PendingFiles* pending = nullptr) {
  return RecordMode::State::mode({.recorder = &recorder, .pending = pending});
}

// The message that `body` fails its case with; empty when it passes.
template <typename Body>
std::string failure_of(Body&& body) {
  const std::optional<RaisedReport> ending = runner::testing_support::case_ending_of(body);
  return ending ? ending->message : std::string();
}

}  // namespace runner::golden::test_support
