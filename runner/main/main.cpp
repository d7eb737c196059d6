// The ready process entry of runner::main: runs the cases declared with
// RUNNER_CASE in the executable that links it.
#include "runner/declare.hpp"

int main(int argc, char** argv) { return runner::run_declared_cases(argc, argv); }
