// Cases about numbers. One fails when the environment variable EXAMPLE_FAIL
// is set, to show a failure; one is ignored until it is written; one is a
// table, a case per row (adds::small and adds::negative).
#include <cstdlib>

#include "runner/declare.hpp"
#include "runner/table_case.hpp"

namespace {
struct Sum {
  int a, b, total;
};
}  // namespace

RUNNER_TABLE_CASE(adds, Sum, {{"small", {1, 2, 3}}, {"negative", {-1, -2, -3}}}) {
  runner::check(row.a + row.b == row.total, "the sum is wrong");
}

RUNNER_CASE(adds_small_numbers) { runner::check(2 + 2 == 4, "2 + 2 is not 4"); }

RUNNER_CASE(fails_when_asked) {
  runner::check(std::getenv("EXAMPLE_FAIL") == nullptr, "EXAMPLE_FAIL asks this case to fail");
}

RUNNER_CASE(divides_by_zero, .ignore = true, .ignore_message = "not written yet") {
  runner::fail("an ignored case does not run");
}
