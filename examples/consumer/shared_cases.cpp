// A case in a shared library of its own, built with hidden symbols as shared
// libraries often are: it registers with the runner of the executable that
// loads the library, like the executable's own cases. It fails when the
// environment variable EXAMPLE_FAIL_SHARED is set, to show a failure raised
// inside the library.
#include <cstdlib>

#include "runner/declare.hpp"

RUNNER_CASE(counts_in_a_shared_library) {
  runner::check(std::getenv("EXAMPLE_FAIL_SHARED") == nullptr, "EXAMPLE_FAIL_SHARED asks this case to fail");
}
