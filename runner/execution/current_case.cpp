// The name of the case that runs on each thread.
#include "runner/execution/current_case.hpp"

#include <string_view>

#include "runner/declare.hpp"

namespace runner {

namespace {

thread_local std::string_view case_name_on_thread;

}  // namespace

CurrentCaseName::CurrentCaseName(std::string_view name) noexcept : outer_(case_name_on_thread) {
  case_name_on_thread = name;
}

CurrentCaseName::~CurrentCaseName() { case_name_on_thread = outer_; }

Text current_case_name() noexcept { return case_name_on_thread; }

}  // namespace runner
