#pragma once

#include <string_view>

namespace runner {

// Names the case whose body runs on the thread that made it, for
// runner::current_case_name, while it lives; the name the thread had before
// (empty when none) is its name again afterwards. The name's text must
// outlive it. One thread's naming is no other thread's.
class CurrentCaseName {
 public:
  explicit CurrentCaseName(std::string_view name) noexcept;
  ~CurrentCaseName();
  CurrentCaseName(const CurrentCaseName&) = delete;
  CurrentCaseName& operator=(const CurrentCaseName&) = delete;

 private:
  std::string_view outer_;
};

}  // namespace runner
