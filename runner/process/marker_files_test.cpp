#include "runner/process/marker_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace runner {
namespace {

namespace fs = std::filesystem;

TEST(MarkerFiles, TouchCreatesAMissingFileAndRenewsTheTimeOfAnExistingOneKeepingItsContent) {
  const std::string path = ::testing::TempDir() + "marker_files_test_touched";
  fs::remove(path);
  ASSERT_FALSE(touch_file(path));
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::file_size(path), 0u);

  std::ofstream(path) << "kept";
  const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(path, old);
  ASSERT_FALSE(touch_file(path));
  EXPECT_GT(fs::last_write_time(path), old);
  std::ifstream in(path);
  std::ostringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "kept");
}

TEST(MarkerFiles, RemoveTakesTheFileAndAcceptsOneAlreadyGone) {
  const std::string path = ::testing::TempDir() + "marker_files_test_removed";
  ASSERT_FALSE(touch_file(path));
  EXPECT_FALSE(remove_file(path));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(remove_file(path));
}

TEST(MarkerFiles, AFileThatCannotBeMadeIsAFailure) {
  EXPECT_EQ(touch_file(::testing::TempDir() + "no such folder/marker"), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace runner
