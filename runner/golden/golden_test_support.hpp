#pragma once

// Helpers shared by the tests of the golden component.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/golden/file_system.hpp"
#include "runner/golden/recorder.hpp"
#include "runner/golden/temp_dir.hpp"
#include "runner/support/environment.hpp"

namespace runner::golden::test_support {

// A private folder for one test, removed with all it holds at the end.
class Scratch {
 public:
  Scratch() {
    TempDir made = create_temp_dir(system_temp_dir(Environment::process()));
    if (made.error != 0) throw std::runtime_error("cannot make a scratch folder");
    path_ = made.path;
  }
  ~Scratch() { remove_tree(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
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
