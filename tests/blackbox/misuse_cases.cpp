// A test-only executable of cases that misuse the library the way real users
// do by accident (ending the process, printing around the capture, crashing),
// for black-box tests of how the runner copes. Each case is declared in this
// file; a script selects the one it needs with --exact.
#include <iostream>

#include "runner/declare.hpp"

// A well-behaved neighbour, so a run has a case that should still be reported.
RUNNER_CASE(behaves) { std::cout << "behaving\n"; }
