#pragma once

#include <string_view>

#include "runner/case_descriptor.hpp"
#include "runner/model/run_summary.hpp"

namespace runner {

// One report of a listing. A listing is served by one formatter (a fan-out
// may stand for several), called only from the runner's thread. Every
// operation throws IoError when writing fails; nothing is written after that.
class ListingFormatter {
 public:
  virtual ~ListingFormatter() = default;

  virtual void on_discovery_start() = 0;
  // `kind` is "test" or "benchmark".
  virtual void on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind) = 0;
  virtual void on_discovery_finish(const DiscoverySummary& summary) = 0;
};

}  // namespace runner
