#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Skipping a case from its body, when only running it tells that it cannot
// run here.
//
//   #include "runner/skip.hpp"
//
//   RUNNER_CASE(reads_the_sensor) {
//     if (!sensor_present()) runner::skip("no sensor on this machine");
//     ...
//   }
//
// runner::skip ends the body and the case is reported as an ignored case
// whose ignore message is `reason`: no time, its output dropped. Failures
// of soft checks recorded before the skip still fail the case, as does a
// failure raised after it by code that caught the skip. The skip is
// recorded on the case before it is raised, so catching it (`catch (...)`)
// only ends the body early. It never returns, so it raises even in a
// destructor that runs while an exception unwinds, which ends the process:
// skip from the body only. Called on a thread that runs no case, it ends the
// process with status 101 as a failed check does there.

#include <string_view>

#include "runner/declare.hpp"

namespace runner {

// Ends the running case's body; the case is ignored with `reason` as its message.
[[noreturn]] void skip(std::string_view reason, CallSite where = CallSite::here());

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
