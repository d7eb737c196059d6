// A test-only executable with a small case table of its own, for black-box
// tests of behaviour that the golden cases cannot provoke: failing cases with
// known output (coloured and with bytes XML cannot carry among them), a case
// whose failure misses its expected message, ignored cases, a case named by
// a module path, a case that exhausts its stack, a benchmark, and a case that
// takes as long as SAMPLE_SLEEP_SECONDS says (no time when unset).
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "runner/bencher.hpp"
#include "runner/case_descriptor.hpp"
#include "runner/case_failure.hpp"
#include "runner/entry.hpp"

namespace {

void passes() { std::cout << "quiet success\n"; }

void passes_silently() {}

// Everything that XML or JSON has to take care of, on stdout and stderr.
void fails_in_colour() {
  std::cout << "\x1B[31mred words\x1B[0m\n";
  std::cout << "cdata ]]> and <?pi?> & \"quotes\"\n";
  std::cerr << "bell\a nul";
  std::cerr.write("\0", 1);
  std::cerr << " tab\t invalid \xFF nonchar \xEF\xBF\xBE letter \xC3\xA9\n\n";
  throw runner::CaseFailure("coloured \x1B[1mfailure\x1B[0m", {"sample\\cases", 21, 5});
}

void fails_with_other_message() {
  std::cout << "message case output\n";
  throw runner::CaseFailure("other \"words\"", {"sample\\cases", 30, 5});
}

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

runner::CaseDescriptor ignored_row(std::string_view name, std::optional<std::string_view> message, std::uint64_t line) {
  runner::CaseDescriptor d = row(name, passes, line);
  d.ignore = true;
  d.ignore_message = message;
  return d;
}

runner::CaseDescriptor expecting_row(std::string_view name, void (*body)(), std::uint64_t line) {
  runner::CaseDescriptor d = row(name, body, line);
  d.expected_failure = runner::ExpectedFailure::containing("expected words");
  return d;
}

// Ascending by name, as case tables are.
const runner::CaseDescriptor colour_fail_case = row("colour_fail_case", fails_in_colour, 20);
const runner::CaseDescriptor parses_case = row("config::tests::parses", passes_silently, 25);
const runner::CaseDescriptor fail_case = row("fail_case", fails, 5);
const runner::CaseDescriptor ignored_case = ignored_row("ignored_case", "needs a network", 35);
const runner::CaseDescriptor ignored_quiet_case = ignored_row("ignored_quiet_case", std::nullopt, 40);
const runner::CaseDescriptor message_case = expecting_row("message_case", fails_with_other_message, 30);
const runner::CaseDescriptor ok_case = row("ok_case", passes, 10);
const runner::CaseDescriptor overflow_case = row("overflow_case", overflows, 15);
const runner::CaseDescriptor sleep_case = row("sleep_case", sleeps, 45);
const runner::CaseDescriptor sum_bench = [] {
  runner::CaseDescriptor d = row("sum_bench", nullptr, 50);
  d.entry = runner::CaseEntry::benchmark(sums);
  return d;
}();
const runner::CaseDescriptor* const table[] = {&colour_fail_case,   &parses_case,  &fail_case, &ignored_case,
                                               &ignored_quiet_case, &message_case, &ok_case,   &overflow_case,
                                               &sleep_case,         &sum_bench};

}  // namespace

int main(int argc, char** argv) { return runner::run_static_cases(argc, argv, table); }
