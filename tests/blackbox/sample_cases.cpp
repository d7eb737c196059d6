// A test-only executable with a small case table of its own, for black-box
// tests of behaviour that the golden cases cannot provoke: a failing case
// with known output, a case that exhausts its stack, a benchmark, and a case
// that takes as long as SAMPLE_SLEEP_SECONDS says (no time when unset).
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <thread>

#include "runner/bencher.hpp"
#include "runner/case_descriptor.hpp"
#include "runner/case_failure.hpp"
#include "runner/entry.hpp"

namespace {

void passes() { std::cout << "quiet success\n"; }

void fails() {
  std::cout << "before the check\n";
  throw runner::CaseFailure("the value was 1\nnot 2", {"sample\\cases", 7, 9});
}

// Recurses until the stack is gone; the volatile buffer keeps every frame.
int recurse(int depth) {
  if (depth == std::numeric_limits<int>::max()) return 0;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return recurse(depth + 1) + frame[0];
}

void overflows() { std::cout << recurse(0); }

void sleeps() {
  const char* seconds = std::getenv("SAMPLE_SLEEP_SECONDS");
  if (seconds != nullptr) std::this_thread::sleep_for(std::chrono::seconds(std::stoi(seconds)));
}

void sums(runner::Bencher& bencher) {
  bencher.iter([] {
    unsigned total = 0;
    for (unsigned i = 0; i < 100; ++i) total += i;
    return total;
  });
}

runner::CaseDescriptor row(std::string_view name, void (*body)(), std::uint64_t line) {
  runner::CaseDescriptor d;
  d.name = name;
  d.source_path = "sample\\cases";
  d.start_line = line;
  d.start_col = 4;
  d.end_line = line;
  d.end_col = 4 + name.size();
  d.case_kind = runner::CaseKind::Unit;
  d.entry = runner::CaseEntry::plain_case(body);
  return d;
}

const runner::CaseDescriptor fail_case = row("fail_case", fails, 5);
const runner::CaseDescriptor ok_case = row("ok_case", passes, 10);
const runner::CaseDescriptor overflow_case = row("overflow_case", overflows, 15);
const runner::CaseDescriptor sleep_case = row("sleep_case", sleeps, 20);
const runner::CaseDescriptor sum_bench = [] {
  runner::CaseDescriptor d = row("sum_bench", nullptr, 25);
  d.entry = runner::CaseEntry::benchmark(sums);
  return d;
}();
const runner::CaseDescriptor* const table[] = {&fail_case, &ok_case, &overflow_case, &sleep_case, &sum_bench};

}  // namespace

int main(int argc, char** argv) { return runner::run_static_cases(argc, argv, table); }
