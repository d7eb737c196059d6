/*
 * Calls home_directory with HOME set, empty and absent; the last two must give the directory of
 * the password entry.
 */
#include "runner/report/terminal_platform.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace runner {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

TEST(HomeDirectory, HomeWhenSetAndNotEmptyElseThePasswordDatabase) {
  EXPECT_EQ(home_directory(MapEnvironment(Values{{"HOME", "/somewhere/else"}})), "/somewhere/else");
  const passwd* user = getpwuid(getuid());
  // Without an entry there is nothing to compare the two fallback results with.
  if (user == nullptr) GTEST_SKIP() << "the user has no password entry";
  const std::optional<std::string> from_database = std::string(user->pw_dir);
  EXPECT_EQ(home_directory(MapEnvironment(Values{{"HOME", ""}})), from_database);
  EXPECT_EQ(home_directory(MapEnvironment()), from_database);
}

}  // namespace
}  // namespace runner
