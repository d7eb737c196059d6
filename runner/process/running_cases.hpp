#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// The cases whose bodies were started and have not ended, by selection id,
// for a report made while the process ends under them. Any thread may use it.
class RunningCases {
 public:
  void add(std::size_t id, std::string_view name);
  void remove(std::size_t id);
  // The names in selection order, separated by ", ".
  std::string names() const;
  // The names in selection order.
  std::vector<std::string> name_list() const;

 private:
  mutable std::mutex mutex_;
  // Ascending ids and their names, side by side; ids mostly arrive in
  // increasing order, so adding appends.
  std::vector<std::size_t> ids_;
  std::vector<std::string> names_;
};

// The record of this process, kept by start_case. Never destroyed: it is
// read while the process exits.
RunningCases& running_cases();

}  // namespace runner
