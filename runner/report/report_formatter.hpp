#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runner/case_descriptor.hpp"
#include "runner/model/outcome.hpp"
#include "runner/model/run_summary.hpp"

namespace runner {

// One report of a run. A run is served by one formatter (a fan-out may stand
// for several), called only from the runner's thread. Every operation throws
// IoError when writing fails; nothing is written after the first failure.
class ReportFormatter {
 public:
  virtual ~ReportFormatter() = default;

  virtual void on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) = 0;
  virtual void on_case_start(const CaseDescriptor& descriptor) = 0;
  virtual void on_case_timeout(const CaseDescriptor& descriptor) = 0;
  // One handled result, with its captured output as the case left it (no
  // note added). `summary` does not yet count this result. A formatter copies
  // what it keeps; the result is gone after the call.
  virtual void on_case_result(const CompletedTest& result, const RunSummary& summary) = 0;
  // Returns the run's success flag: true exactly when no case failed.
  virtual bool on_run_finish(const RunSummary& summary) = 0;
};

}  // namespace runner
