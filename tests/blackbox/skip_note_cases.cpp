// Cases that skip themselves at run time, beside a declared ignored case with
// the same message for comparing their reports, and cases whose failures
// carry context notes.
#include <cstdio>
#include <string>

#include "runner/checks.hpp"
#include "runner/declare.hpp"
#include "runner/note.hpp"
#include "runner/skip.hpp"

RUNNER_CASE(declared_ignore, .ignore = true, .ignore_message = "no sensor here") {}

// Its output and the time it took are dropped, as a declared ignored case has neither.
RUNNER_CASE(run_time_skip) {
  std::puts("probing the sensor");
  runner::skip("no sensor here");
}

// Code that catches what skip raises only ends the body early.
RUNNER_CASE(run_time_skip_caught) {
  try {
    runner::skip("no sensor here");
  } catch (...) {
  }
}

RUNNER_CASE(soft_failure_then_skip) {
  runner::expect_eq(1 + 1, 3, "before the skip");
  runner::skip("no sensor here");
}

RUNNER_CASE(notes_in_a_loop) {
  const int squares[] = {0, 1, 5, 9};
  auto table = runner::note("table ", std::string("squares"));
  for (int i = 0; i < 4; ++i) {
    auto row = runner::note("row ", i);
    runner::expect_eq(squares[i], i * i);
  }
  runner::check_eq(squares[3], 10, "the last square");
}
