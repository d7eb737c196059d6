// fatal_error ends the process: each check runs in a child process.
#include "runner/process/fatal_error.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>

#include "runner/process/cleanup_registry.hpp"

namespace runner {
namespace {

void write_to_standard_error(std::string_view text) {
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

TEST(FatalErrorDeathTest, ReportsThenRunsTheCleanUpBeforeItEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          CleanupRegistry::Hold hold(process_cleanup());
          process_cleanup().add_action(hold, [] { write_to_standard_error("cleaned up\n"); });
        }
        fatal_error("failed to run test golden_x: out of memory");
      },
      ::testing::ExitedWithCode(kFailureStatus), "failed to run test golden_x: out of memory\n(.|\n)*cleaned up\n$");
}

}  // namespace
}  // namespace runner
