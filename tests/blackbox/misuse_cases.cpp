// A test-only executable of cases that misuse the library the way real users
// do by accident (ending the process, printing around the capture, crashing),
// for black-box tests of how the runner copes. Each case is declared in this
// file; a script selects the one it needs with --exact.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "runner/declare.hpp"

// A well-behaved neighbour, so a run has a case that should still be reported.
RUNNER_CASE(behaves) { std::cout << "behaving\n"; }

// Printing with C stdio, which the capture must take per case exactly as it
// takes std::cout and std::cerr. Each case writes rounds of tagged text
// through the common stdio calls, with std::cout in between, and a last piece
// without a line break, then fails so that every report format carries its
// output.
namespace {

constexpr int kStdioLines = 40;

void print_with_stdio(const char* tag) {
  for (int i = 0; i < kStdioLines; ++i) {
    std::printf("%s printf %d\n", tag, i);
    std::puts(tag);
    std::fwrite(tag, 1, std::strlen(tag), stdout);
    std::fwrite(" fwrite\n", 1, 8, stdout);
    std::cout << tag << " cout\n";
    std::fprintf(stderr, "%s fprintf stderr %d\n", tag, i);
  }
  std::printf("%s end", tag);
  std::fflush(stdout);
  runner::fail("printed with stdio");
}

}  // namespace

RUNNER_CASE(stdio_one) { print_with_stdio("one"); }
RUNNER_CASE(stdio_two) { print_with_stdio("two"); }
