#pragma once

#include <string>

#include "runner/case_failure.hpp"

namespace runner {

// What ends the process when a check fails on a thread that runs no case,
// where no case can take the failure. It must not return.
using CheckOutsideCaseEnding = void (*)(const CaseFailure& failure) noexcept;

// Puts `ending` in place for every thread and gives the one it replaces;
// null puts end_for_check_outside_any_case back.
CheckOutsideCaseEnding exchange_check_outside_case_ending(CheckOutsideCaseEnding ending) noexcept;

// Ends the process for `failure` with the ending in place.
[[noreturn]] void end_for_check_outside_case(const CaseFailure& failure) noexcept;

// The ending in place while no run has put another: standard output is
// flushed, check_outside_any_case_line goes to standard error, and the
// process exits at once with status 101, running no exit handler (the check
// may run in one, or in a static object's destructor, where exit must not
// be called). It uses no object that ends with the process. When several
// threads fail at once, the first one ends the process and the others wait.
[[noreturn]] void end_for_check_outside_any_case(const CaseFailure& failure) noexcept;

// "a check failed outside any case at <file>:<line>:<column>: <message>" and
// a line break.
std::string check_outside_any_case_line(const CaseFailure& failure);

}  // namespace runner
