/*
 * Adds ids out of order, replaces and removes some, and checks that the names still come out by
 * ascending id.
 */
#include "runner/process/running_cases.hpp"

#include <string>
#include <vector>

#include "runner/expression_checks.hpp"

namespace runner {
namespace {

RUNNER_CASE(running_cases_names_follow_the_ids_whatever_the_order_of_events) {
  RunningCases running;
  running.add(4, "d");
  running.add(1, "a");
  running.add(7, "g");
  running.add(3, "c");
  RUNNER_EXPECT_EQ(running.names(), "a, c, d, g");
  running.remove(4);
  running.remove(9);  // never added: nothing changes
  // Id 1 is still held, so its name is replaced and the list stays at three.
  running.add(1, "a again");
  RUNNER_EXPECT_EQ(running.name_list(), (std::vector<std::string>{"a again", "c", "g"}));
  running.remove(1);
  running.remove(3);
  running.remove(7);
  RUNNER_EXPECT_EQ(running.names(), "");
}

}  // namespace
}  // namespace runner
