// The name of the case that runs on each thread.
#include "runner/process/current_case.hpp"

#include <string_view>

#include "runner/declare.hpp"

namespace runner {

namespace {

// Keeps a name and a death count for each thread, which CurrentCaseName saves, replaces and puts
// back, so nested namings must end in the reverse order of their making.
thread_local std::string_view case_name_on_thread;
thread_local std::size_t deaths_on_thread = 0;

}  // namespace

CurrentCaseName::CurrentCaseName(std::string_view name) noexcept
    : outer_(case_name_on_thread), outer_deaths_(deaths_on_thread) {
  case_name_on_thread = name;
  // The new body numbers its deaths from 1, however many the outer one has reached.
  deaths_on_thread = 0;
}

CurrentCaseName::~CurrentCaseName() {
  case_name_on_thread = outer_;
  deaths_on_thread = outer_deaths_;
}

std::size_t count_death_check() noexcept {
  if (case_name_on_thread.empty()) return 0;
  return ++deaths_on_thread;
}

Text current_case_name() noexcept { return case_name_on_thread; }

}  // namespace runner
