// The program a user would run, with a table of 10,000 trivial cases built at
// start-up (case_00000 to case_09999): the whole-process cost of a run and
// its peak memory, measured from outside, for example with
//   /usr/bin/time -v trivial_cases --test-threads 1 > /dev/null
// TRIVIAL_CASE_COUNT sets another count (at most 1,000,000), as the discovery
// benchmark (discovery_time.sh) does; the numbers in the names have five
// digits, or as many as the last one needs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/entry.hpp"

namespace {

std::size_t case_count_from_environment() {
  const char* text = std::getenv("TRIVIAL_CASE_COUNT");
  if (text == nullptr) return 10000;
  const unsigned long count = std::strtoul(text, nullptr, 10);
  return count > 1000000 ? 1000000 : count;
}

// Digits in the names' numbers: enough for the last one, and at least five.
int name_digits(std::size_t case_count) {
  int digits = 5;
  for (std::size_t limit = 100000; limit < case_count; limit *= 10) ++digits;
  return digits;
}

void trivial() {}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t case_count = case_count_from_environment();
  // The names live in one block, like the texts of a table fixed at build time.
  const int digits = name_digits(case_count);
  // "case_", the number and the snprintf's terminating zero.
  const std::size_t stride = 5 + static_cast<std::size_t>(digits) + 1;
  std::vector<char> names(case_count * stride);
  std::vector<runner::CaseDescriptor> rows(case_count);
  std::vector<const runner::CaseDescriptor*> table(case_count);
  for (std::size_t i = 0; i < case_count; ++i) {
    char* name = names.data() + i * stride;
    std::snprintf(name, stride, "case_%0*zu", digits, i);
    rows[i].name = std::string_view(name, stride - 1);
    rows[i].source_path = "bench/trivial_cases.cpp";
    rows[i].case_kind = runner::CaseKind::Unit;
    rows[i].entry = runner::CaseEntry::plain_case(trivial);
    table[i] = &rows[i];
  }
  return runner::run_static_cases(argc, argv, table);
}
