#pragma once
// A case declared in a header: every source file that includes it declares
// the case again.
#include "runner/declare.hpp"

RUNNER_CASE(declared_in_a_header) {}
