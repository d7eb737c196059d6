// Cases about numbers. One fails when the environment variable EXAMPLE_FAIL
// is set, to show a failure; one is ignored until it is written.
#include <cstdlib>

#include "runner/declare.hpp"

RUNNER_CASE(adds_small_numbers) {
  runner::check(2 + 2 == 4, "2 + 2 is not 4");
}

RUNNER_CASE(fails_when_asked) {
  runner::check(std::getenv("EXAMPLE_FAIL") == nullptr, "EXAMPLE_FAIL asks this case to fail");
}

RUNNER_CASE(divides_by_zero, .ignore = true, .ignore_message = "not written yet") {
  runner::fail("an ignored case does not run");
}
