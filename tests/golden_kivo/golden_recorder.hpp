#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "runner/environment.hpp"

namespace golden {

// Record mode of the golden checks: instead of comparing, a check hands what
// the tool did to the recorder, which writes it into the golden file and
// names that file on its notes stream. Usable from many case threads at once.
class GoldenRecorder {
 public:
  explicit GoldenRecorder(std::FILE* notes) : notes_(notes) {}

  // Makes the file at `path` hold exactly `bytes`, then writes "recorded ",
  // the path and a line feed to the notes. Returns 0, or the errno of the
  // failed write (and notes nothing).
  int record(const std::filesystem::path& path, std::string_view bytes) const;

 private:
  std::FILE* notes_;
};

// The process's recorder when GOLDEN_RECORD is "1" in `environment`, else
// nullptr (the checks compare). It notes on the console's standard error,
// which a case's output capture never takes, so the notes stay out of the
// report.
const GoldenRecorder* recorder_for(const runner::Environment& environment);

}  // namespace golden
