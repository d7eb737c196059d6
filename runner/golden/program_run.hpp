#pragma once

#include "runner/golden.hpp"
#include "runner/golden/stream_reader.hpp"

namespace runner::golden {

// `run`, keeping the bytes of the program's streams through `append`, so
// that tests can make the memory for them run out.
Result<Outcome, RunError> run(const Command& command, AppendChunk append);

// What `run_or_fail` gives for `result`, a run of `command`: its output, or
// the running case failed at `where` with the message that names the fault.
Outcome outcome_or_fail(const Command& command, Result<Outcome, RunError> result, CallSite where);

}  // namespace runner::golden
