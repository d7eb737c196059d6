#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

#include "runner/case_descriptor.hpp"

namespace runner {

// The runner's entry for a case table fixed at build time: reads the
// process's arguments, then prints the help, rejects the command line, lists
// or runs the cases. Returns the process's exit status (0 or 101); the
// failures that readers and the run return as Fatal end the process here,
// through the fatal report, with 101.
int run_static_cases(int argc, char** argv, CaseTable table);

// run_static_cases for a program whose own rules fix every environment
// variable it reads: it ignores a build system's test protocol (shards, an
// added filter, the JUnit file and the marker files), and behaves as
// run_static_cases does in every other way.
int run_static_cases_without_protocol(int argc, char** argv, CaseTable table);

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
