#include "runner/process/running_cases.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(RunningCasesTest, NamesFollowTheIdsWhateverTheOrderOfEvents) {
  RunningCases running;
  running.add(4, "d");
  running.add(1, "a");
  running.add(7, "g");
  running.add(3, "c");
  EXPECT_EQ(running.names(), "a, c, d, g");
  running.remove(4);
  running.remove(9);  // never added: nothing changes
  running.add(1, "a again");
  EXPECT_EQ(running.name_list(), (std::vector<std::string>{"a again", "c", "g"}));
  running.remove(1);
  running.remove(3);
  running.remove(7);
  EXPECT_EQ(running.names(), "");
}

}  // namespace
}  // namespace runner
