// One of two source files that include the same case declaration; this one
// also declares a table whose rows share a name.
#include "tests/blackbox/duplicate_names/declares_a_case.hpp"

#include "runner/table_case.hpp"

namespace {
struct Number {
  int value;
};
}  // namespace

RUNNER_TABLE_CASE(counts, Number, {{"one", {1}}, {"two", {2}}, {"one", {3}}}) {
  runner::check(row.value > 0, "not positive");
}
