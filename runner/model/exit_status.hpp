#pragma once

namespace runner {

// The exit status of a run with a failed case, of every failure of the runner
// itself and of a check that failed outside any case.
inline constexpr int kFailureStatus = 101;

}  // namespace runner
