// Cases in a shared library that holds a copy of the runner of its own: a
// plain case, and a typed case whose type names need quoting (a space).
#include <string>

#include "runner/declare.hpp"
#include "runner/typed_case.hpp"

RUNNER_CASE(registers_from_a_plugin) { runner::check(true, "never fails"); }

RUNNER_TYPED_CASE(sized, runner::Types<unsigned long, std::string>) { runner::check(sizeof(T) > 0, "no size"); }
