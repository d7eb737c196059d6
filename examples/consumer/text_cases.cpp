// Cases about text. What a case prints is captured and shown with its
// result when it fails, or always with --show-output. A failing check_eq
// shows both values.
#include <iostream>
#include <string>

#include "runner/checks.hpp"
#include "runner/declare.hpp"

RUNNER_CASE(greets_the_world) {
  const std::string greeting = "hello, world";
  std::cout << greeting << '\n';
  runner::check_eq(greeting.size(), 12, "the greeting is not 12 characters long");
}

RUNNER_CASE(joins_words) { runner::check_eq(std::string("con") + "cat", "concat"); }
