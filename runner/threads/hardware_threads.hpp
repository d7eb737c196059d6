#pragma once

#include <cstddef>

namespace runner {

// The number of hardware threads the operating system lets this process run
// on, or 0 when it cannot tell.
std::size_t available_hardware_threads();

}  // namespace runner
