#pragma once

#include <string>

#include "environment.hpp"
#include "runner/golden.hpp"
#include "runner/result.hpp"

namespace golden {

// The mode of the golden checks that GOLDEN_RECORD asks for: unset or "0"
// compares, "1" records (naming each file it writes on standard error, and
// saying nothing of stale, pending or unreferenced files); any other value
// is the message with which every golden check fails.
runner::Result<runner::golden::RecordMode, std::string> golden_mode(const Environment& environment);

}  // namespace golden
