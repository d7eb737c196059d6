#pragma once

#include <cstddef>

#include "runner/support/environment.hpp"

namespace runner {

// Stack size of a case thread when MIN_STACK does not give one: 2 MiB.
inline constexpr std::size_t default_case_stack_size = 2 * 1024 * 1024;

// The stack size that `environment` asks for in MIN_STACK: a number of bytes
// read as every number of the runner is (an optional "+" and decimal digits);
// absent, empty, malformed or out-of-range values give the default.
std::size_t stack_size_setting(const Environment& environment);

// The case threads' stack size, read from the process's MIN_STACK on the
// first call and remembered for the rest of the process.
std::size_t case_stack_size();

}  // namespace runner
