/*
 * Runs touching and removing on real files, each case under a scratch name of its own. An error
 * code is true when it holds a failure, so a negated call expects success.
 */
#include "runner/process/marker_files.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/process/process_test_support.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing_support::SharedScratch;

RUNNER_CASE(marker_files_touch_creates_a_missing_file_and_renews_the_time_of_an_existing_one_keeping_its_content) {
  const SharedScratch scratch("MARKER_FILES_TEST_TOUCHED");
  const std::string path = (scratch.path / "touched").native();
  RUNNER_CHECK(!touch_file(path));
  RUNNER_EXPECT(fs::is_regular_file(path));
  RUNNER_EXPECT_EQ(fs::file_size(path), 0u);

  std::ofstream(path) << "kept";
  // An hour back, so that the renewed time is later even where the file system keeps coarse times.
  const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(path, old);
  RUNNER_CHECK(!touch_file(path));
  RUNNER_EXPECT_GT(fs::last_write_time(path), old);
  std::ifstream in(path);
  std::ostringstream content;
  content << in.rdbuf();
  RUNNER_EXPECT_EQ(content.str(), "kept");
}

RUNNER_CASE(marker_files_remove_takes_the_file_and_accepts_one_already_gone) {
  const SharedScratch scratch("MARKER_FILES_TEST_REMOVED");
  const std::string path = (scratch.path / "removed").native();
  RUNNER_CHECK(!touch_file(path));
  RUNNER_EXPECT(!remove_file(path));
  RUNNER_EXPECT(!fs::exists(path));
  // Removing a missing path makes std::filesystem::remove return false but leaves the error code
  // empty.
  RUNNER_EXPECT(!remove_file(path));
}

RUNNER_CASE(marker_files_a_file_that_cannot_be_made_is_a_failure) {
  const SharedScratch scratch("MARKER_FILES_TEST_UNMADE");
  // Append mode creates the file but not its parent folder, so the open fails with ENOENT, which
  // matches the portable condition.
  RUNNER_EXPECT_EQ(touch_file((scratch.path / "no such folder" / "marker").native()),
                   std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace runner
