#include "runner/support/terminal_platform.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace runner {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

TEST(HomeDirectory, HomeWhenSetAndNotEmptyElseThePasswordDatabase) {
  EXPECT_EQ(home_directory(MapEnvironment(Values{{"HOME", "/somewhere/else"}})), "/somewhere/else");
  const passwd* user = getpwuid(getuid());
  if (user == nullptr) GTEST_SKIP() << "the user has no password entry";
  const std::optional<std::string> from_database = std::string(user->pw_dir);
  EXPECT_EQ(home_directory(MapEnvironment(Values{{"HOME", ""}})), from_database);
  EXPECT_EQ(home_directory(MapEnvironment()), from_database);
}

TEST(PathExists, AnyKindOfFileThroughLinksButNotADanglingLink) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("path_exists_test_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "file") << "x";
  std::filesystem::create_symlink(dir / "folder", dir / "link");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  for (auto [name, exists] : {std::pair{"file", true}, std::pair{"folder", true}, std::pair{"link", true},
                              std::pair{"dangling", false}, std::pair{"missing", false}}) {
    EXPECT_EQ(path_exists((dir / name).string()), exists) << name;
  }
  EXPECT_FALSE(path_exists(""));
  std::filesystem::remove_all(dir);
}

TEST(ReadRegularFilePrefix, ReadsUpToTheLimitOfARegularFileAndNothingElse) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("read_regular_file_prefix_test_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "file", std::ios::binary) << "0123456789";
  std::filesystem::create_symlink(dir / "file", dir / "link");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: opening it to read could wait forever
  struct Row {
    std::filesystem::path path;
    std::size_t limit;
    std::optional<FileReadFailure> failure;
    std::string bytes;  // when it reads
  };
  for (const Row& row : {Row{dir / "file", 4, std::nullopt, "0123"}, Row{dir / "file", 100, std::nullopt, "0123456789"},
                         Row{dir / "link", 100, std::nullopt, "0123456789"}, Row{dir / "file", 0, std::nullopt, ""},
                         Row{dir / "fifo", 100, FileReadFailure::NotARegularFile, ""},
                         Row{dir / "folder", 100, FileReadFailure::NotARegularFile, ""},
                         Row{"/dev/zero", 100, FileReadFailure::NotARegularFile, ""},
                         Row{dir / "missing", 100, FileReadFailure::CannotOpen, ""}}) {
    std::string bytes = "left over";
    EXPECT_EQ(read_regular_file_prefix(row.path.string(), row.limit, bytes), row.failure) << row.path << " " << row.limit;
    if (!row.failure) {
      EXPECT_EQ(bytes, row.bytes) << row.path << " " << row.limit;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace runner
