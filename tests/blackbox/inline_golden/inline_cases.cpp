// Cases whose inline golden values are wrong as written, for the black-box
// test that records them into a copy of this file, builds the copy again
// and runs it.
#include <string>

#include "runner/declare.hpp"
#include "runner/golden.hpp"

namespace {

std::string greeting(const std::string& name) { return "Hello, " + name + "!\nHow are you?\n"; }

}  // namespace

RUNNER_CASE(greets_by_name) {
  runner::golden::check_inline(greeting("Ada"), R"(Hello, Bob!
How are you?
)");
}

// Two values on one line; the second no raw string can hold.
RUNNER_CASE(records_values_a_raw_string_cannot_hold_as_they_are) {
  runner::golden::check_inline(std::string("quote )\" and\ttab"), "wrong"); runner::golden::check_inline(std::string("cr\r\nnul\0!", 9) + "\xff", "wrong" " too");
}

RUNNER_CASE(agrees_already) { runner::golden::check_inline(greeting("Eve"), "Hello, Eve!\nHow are you?\n"); }
