// A case in a shared library that holds a copy of the runner of its own.
#include "runner/declare.hpp"

RUNNER_CASE(registers_from_a_plugin) { runner::check(true, "never fails"); }
