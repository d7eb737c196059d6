// Cases about text. What a case prints is captured and shown with its
// result when it fails, or always with --show-output.
#include <iostream>
#include <string>

#include "runner/declare.hpp"

RUNNER_CASE(greets_the_world) {
  const std::string greeting = "hello, world";
  std::cout << greeting << '\n';
  runner::check(greeting.size() == 12, "the greeting is not 12 characters long");
}

RUNNER_CASE(joins_words) {
  runner::check(std::string("con") + "cat" == "concat", "the words do not join");
}
