// A case that ends the process with status 0 before the run returns its
// status: only the premature-exit file tells.
#include <unistd.h>

#include "runner/declare.hpp"

RUNNER_CASE(leaves_with_status_0) { ::_exit(0); }
