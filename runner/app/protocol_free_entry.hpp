#pragma once

#include "runner/case_descriptor.hpp"

namespace runner {

// run_static_cases for an executable whose rules fix the environment
// variables it reads: it ignores a build system's test protocol (shards, an
// added filter, the JUnit file and the marker files).
int run_static_cases_without_protocol(int argc, char** argv, CaseTable table);

}  // namespace runner
