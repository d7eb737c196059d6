#pragma once

// The tool runs through the golden library's runner of programs: a command
// with no input, no time limit and no working folder of its own.
#include "runner/golden.hpp"

namespace golden {

using ToolCommand = runner::golden::Command;
using ToolOutcome = runner::golden::Outcome;
using runner::golden::run;
using runner::golden::RunResult;

}  // namespace golden
