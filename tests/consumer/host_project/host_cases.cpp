// Cases of the host project, next to its own library named runner; the
// version header agrees with the version the runner's CMake files give.
#include <string_view>

#include "runner/declare.hpp"
#include "runner/version.hpp"

int host_runner_answer();

static_assert(std::string_view(RUNNER_VERSION_STRING) == HOST_EXPECTED_VERSION);
static_assert(RUNNER_VERSION_MAJOR >= 0 && RUNNER_VERSION_MINOR >= 0 && RUNNER_VERSION_PATCH >= 0);

RUNNER_CASE(uses_the_hosts_own_runner) { runner::check(host_runner_answer() == 42, "the host's runner answers"); }
