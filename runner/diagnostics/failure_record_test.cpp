// A check that fails on a thread with no failure record, where no case can
// take the failure: the process ends naming the check, whatever the code
// around the check catches. Each runs in a child process of its own.
#include "runner/diagnostics/failure_record.hpp"

#include <gtest/gtest.h>

#include "runner/checks.hpp"

namespace runner {
namespace {

TEST(FailureRecordDeathTest, CheckOutsideAnyCaseEndsTheProcessWithOneLineNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        try {
          check_eq(1, 2, {}, {"cases.cpp", 3, 4});
        } catch (...) {
        }
      },
      ::testing::ExitedWithCode(101),
      "^a check failed outside any case at cases\\.cpp:3:4: assertion `left == right` failed\n"
      "  left: 1\n right: 2\n$");
  EXPECT_EXIT(expect(false, "soft", {"cases.cpp", 5, 6}), ::testing::ExitedWithCode(101),
              "^a check failed outside any case at cases\\.cpp:5:6: soft\n$");
}

}  // namespace
}  // namespace runner
