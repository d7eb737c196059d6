// A check that fails on a thread with no failure record, where no case can
// take the failure: the process ends naming the check, whatever the code
// around the check catches. Each runs in a child process of its own, on a
// thread of the child's, under the ending in place while no run is (a run
// puts one of its own in place, which names the cases it runs).
#include "runner/diagnostics/failure_record.hpp"

#include <thread>

#include "runner/checks.hpp"
#include "runner/death_checks.hpp"
#include "runner/diagnostics/check_outside_case.hpp"

namespace runner {
namespace {

// Runs `call` on a new thread, which has no failure record, with the ending
// of a process that runs no cases; returns only if the thread does.
template <class F>
void outside_any_case(F call) {
  exchange_check_outside_case_ending(nullptr);
  std::thread(call).join();
}

RUNNER_CASE(failure_record_check_outside_any_case_ends_the_process_with_one_line_naming_it) {
  expect_exits(
      101,
      [] {
        outside_any_case([] {
          try {
            check_eq(1, 2, {}, {"cases.cpp", 3, 4});
          } catch (...) {
          }
        });
      },
      "a check failed outside any case at cases.cpp:3:4: assertion `left == right` failed\n"
      "  left: 1\n right: 2\n");
  expect_exits(
      101, [] { outside_any_case([] {
                  expect(false, "soft", {"cases.cpp", 5, 6});
                }); },
      "a check failed outside any case at cases.cpp:5:6: soft\n");
}

}  // namespace
}  // namespace runner
