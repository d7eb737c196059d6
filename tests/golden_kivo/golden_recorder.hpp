#pragma once

// Record mode (GOLDEN_RECORD) is the golden library's, as the golden cases
// have always had it: the files recorded are named, and nothing is said of
// stale files.
#include "runner/golden/recorder.hpp"

namespace golden {

using GoldenRecorder = runner::golden::Recorder;
using GoldenMode = runner::golden::RecordMode;

inline GoldenMode golden_mode(const runner::Environment& environment) {
  return runner::golden::record_mode(environment, runner::golden::StaleFiles::ignore);
}

}  // namespace golden
