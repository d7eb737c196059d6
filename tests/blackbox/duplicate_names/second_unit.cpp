// The second source file that includes the same case declaration.
#include "tests/blackbox/duplicate_names/declares_a_case.hpp"

RUNNER_CASE(declared_once) {}
