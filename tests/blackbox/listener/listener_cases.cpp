// A test-only executable with a listener of its own beside the built-in
// reports, on the ready main: its TapLog (tap_log.hpp) logs the run.
#include <iostream>

#include "runner/declare.hpp"
#include "runner/listener.hpp"
#include "tap_log.hpp"

RUNNER_CASE(passes) { std::cout << "hello\n"; }

RUNNER_CASE(fails) {
  std::cout << "about to fail\n";
  runner::check(1 + 1 == 3, "1 + 1 is not 3");
}

RUNNER_CASE(waits, .ignore = true, .ignore_message = "not yet") {}

RUNNER_CASE(also_passes) {}

RUNNER_LISTENER(listener_test::TapLog);
