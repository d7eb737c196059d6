#pragma once

#include <cstddef>
#include <string_view>

namespace runner {

// Names the case whose body runs on the thread that made it, for
// runner::current_case_name, while it lives; the name the thread had before
// (empty when none) is its name again afterwards. The name's text must
// outlive it. One thread's naming is no other thread's. It also counts the
// expected deaths the body reaches (from 1), so that a re-run of the case can
// find the same one again; the outer name's count is restored with the name.
class CurrentCaseName {
 public:
  explicit CurrentCaseName(std::string_view name) noexcept;
  ~CurrentCaseName();
  CurrentCaseName(const CurrentCaseName&) = delete;
  CurrentCaseName& operator=(const CurrentCaseName&) = delete;

 private:
  std::string_view outer_;
  std::size_t outer_deaths_;
};

// Counts one more expected death reached by the body of the case named on
// this thread, and gives its number: 1 for the first of the body. 0 on a
// thread that runs no case (nothing is counted there).
std::size_t count_death_check() noexcept;

}  // namespace runner
