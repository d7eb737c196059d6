/*
 * Runs the platform queries against the real password database and file system. The home-directory
 * case injects its environment, so the HOME of the test process has no influence. The two file
 * cases each build a scratch directory, walk a list of paths through the function under test and
 * remove the directory at the end.
 */
#include "runner/support/terminal_platform.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/skip.hpp"

namespace runner {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

RUNNER_CASE(terminal_platform_home_directory_home_when_set_and_not_empty_else_the_password_database) {
  RUNNER_EXPECT_EQ(home_directory(MapEnvironment(Values{{"HOME", "/somewhere/else"}})), "/somewhere/else");
  const passwd* user = getpwuid(getuid());
  // The next statement reads user->pw_dir, so the case has to end here when there is no entry.
  if (user == nullptr) runner::skip("the user has no password entry");
  const std::optional<std::string> from_database = std::string(user->pw_dir);
  // An empty HOME must count as unset, giving the same answer as the environment without HOME
  // below.
  RUNNER_EXPECT_EQ(home_directory(MapEnvironment(Values{{"HOME", ""}})), from_database);
  RUNNER_EXPECT_EQ(home_directory(MapEnvironment()), from_database);
}

RUNNER_CASE(terminal_platform_path_exists_any_kind_of_file_through_links_but_not_a_dangling_link) {
  // The process id keeps test processes running at the same time apart; remove_all then clears
  // what an earlier process with the same id may have left.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("path_exists_test_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything looks at it.
  std::ofstream(dir / "file") << "x";
  std::filesystem::create_symlink(dir / "folder", dir / "link");
  // Creating a link doesn't require its target, and "missing" is never created, so the link exists
  // while what it points to does not.
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  for (auto [name, exists] : {std::pair{"file", true}, std::pair{"folder", true}, std::pair{"link", true},
                              std::pair{"dangling", false}, std::pair{"missing", false}}) {
    RUNNER_EXPECT_EQ(path_exists((dir / name).string()), exists, name);
  }
  RUNNER_EXPECT(!(path_exists("")));
  std::filesystem::remove_all(dir);
}

RUNNER_CASE(terminal_platform_read_regular_file_prefix_reads_up_to_the_limit_of_a_regular_file_and_nothing_else) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("read_regular_file_prefix_test_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "file", std::ios::binary) << "0123456789";
  std::filesystem::create_symlink(dir / "file", dir / "link");
  RUNNER_CHECK_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: opening it to read could wait forever
  struct Row {
    std::filesystem::path path;
    std::size_t limit;
    std::optional<FileReadFailure> failure;
    std::string bytes;  // when it reads
  };
  // Limit 4 cuts the ten-byte file to "0123", limit 100 stops at its end, and limit 0 is a success
  // with no bytes. /dev/zero would readily deliver 100 bytes, so only a check of the file type can
  // refuse it.
  for (const Row& row : {Row{dir / "file", 4, std::nullopt, "0123"}, Row{dir / "file", 100, std::nullopt, "0123456789"},
                         Row{dir / "link", 100, std::nullopt, "0123456789"}, Row{dir / "file", 0, std::nullopt, ""},
                         Row{dir / "fifo", 100, FileReadFailure::NotARegularFile, ""},
                         Row{dir / "folder", 100, FileReadFailure::NotARegularFile, ""},
                         Row{"/dev/zero", 100, FileReadFailure::NotARegularFile, ""},
                         Row{dir / "missing", 100, FileReadFailure::CannotOpen, ""}}) {
    auto note = runner::note(row.path, ", limit ", row.limit);
    // Starts non-empty so that the row with limit 0 proves the old content is replaced, not merely
    // left alone.
    std::string bytes = "left over";
    RUNNER_EXPECT_EQ(read_regular_file_prefix(row.path.string(), row.limit, bytes), row.failure);
    // After a failure the content of `bytes` is unspecified, so it is compared only when the read
    // succeeds.
    if (!row.failure) RUNNER_EXPECT_EQ(bytes, row.bytes);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace runner
