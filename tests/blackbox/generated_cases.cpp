// A test-only executable of generated cases (one case per row that code
// makes), for black-box tests of how their rows are named, listed, selected,
// run and reported, how a generator that fails is reported, and of golden
// files named after the running row.
#include <array>
#include <cstdlib>
#include <iostream>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/generated_rows.hpp"
#include "runner/golden.hpp"
#include "runner/skip.hpp"

namespace {

struct Sample {
  std::string file;
  int size;
};

std::vector<runner::NamedRow<Sample>> samples() {
  return {{"small", {"small.txt", 1}}, {std::nullopt, {"unnamed.txt", 2}}};
}

std::vector<int> unreadable_samples() { throw std::runtime_error("samples.txt cannot be read"); }

}  // namespace

namespace runner {
template <>
struct Printer<Sample> {
  static std::string print(const Sample& sample) { return sample.file + "\n" + std::to_string(sample.size); }
};
}  // namespace runner

// Prints its row's name; the row 3,20 fails.
RUNNER_GENERATED_CASE(adds, runner::combine(std::array{1, 2, 3}, std::array{10, 20})) {
  const auto& [a, b] = row;
  std::cout << "row " << runner::current_row_name() << " of " << runner::current_case_name() << "\n";
  runner::check_ne(a + b, 23, "the sum reached 23");
}

// Texts that a case name must not hold as they are, and one repeated.
RUNNER_GENERATED_CASE(greets, runner::rows_from({"two words", "say \"hi\"", "std::cout", "tab\there", "two words"})) {
  runner::check(!std::string(row).empty(), "an empty greeting");
}

RUNNER_GENERATED_CASE(reads, runner::rows_from(samples())) { runner::check(row.size > 0, "an empty sample"); }

RUNNER_GENERATED_CASE(waits, std::views::iota(1, 3), .ignore = true, .ignore_message = "not yet") {
  runner::fail("an ignored row does not run");
}

RUNNER_GENERATED_CASE(unreadable, runner::rows_from(unreadable_samples())) {}

RUNNER_GENERATED_CASE(nothing, std::vector<int>{}) {}

// Checks `row` and a line feed against the golden file named after the row,
// in the store that GENERATED_STORE names.
RUNNER_GENERATED_CASE(records, runner::rows_from({"a::b", "../up"})) {
  const char* folder = std::getenv("GENERATED_STORE");
  if (folder == nullptr) runner::skip("GENERATED_STORE names no store");
  runner::golden::Store(folder).check(std::string(row) + "\n");
}
