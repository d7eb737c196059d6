#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "runner/support/environment.hpp"

namespace golden {

// Record mode of the golden checks: instead of comparing, a check hands what
// the tool did to the recorder, which writes it into the golden file and
// names that file on its notes stream. Usable from many case threads at once.
class GoldenRecorder {
 public:
  explicit GoldenRecorder(std::FILE* notes) : notes_(notes) {}

  // Makes the file at `path` hold exactly `bytes` (replaced in one step, see
  // replace_file), then writes "recorded ", the path and a line feed to the
  // notes. Returns 0, or the errno of the failed write (and notes nothing).
  int record(const std::filesystem::path& path, std::string_view bytes) const;

 private:
  std::FILE* notes_;
};

// What GOLDEN_RECORD asks of the golden checks. Unset or "0": compare (no
// recorder, no error). "1": record with the process's recorder, which notes
// on the console's standard error (never taken by a case's output capture),
// so the notes stay out of the report. Anything else: `error` holds the
// message with which each golden check fails.
struct GoldenMode {
  const GoldenRecorder* recorder = nullptr;
  std::string error;
};

GoldenMode golden_mode(const runner::Environment& environment);

}  // namespace golden
