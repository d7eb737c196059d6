#pragma once

#include <ostream>

namespace golden {

// Runs the nine case bodies one after the other in table order, on this
// thread, and writes one line per case to `out`: "<name>: passed", or
// "<name>: FAILED at <file>:<line>:<column>: <message>". Returns 0 when every
// case passed, else 1. A manual check until the runner drives the cases.
int run_bodies_in_order(std::ostream& out);

}  // namespace golden
