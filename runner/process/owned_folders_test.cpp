#include "runner/process/owned_folders.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace runner {
namespace {

namespace fs = std::filesystem;

// A private folder for one test, removed with what is left in it.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "owned_folders_XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A tree deeper than one listing and wider than one batch of entries, with
// a link to a folder outside it.
void fill(const fs::path& folder, const fs::path& outside) {
  fs::path level = folder;
  for (int depth = 0; depth < 12; ++depth) {
    for (int i = 0; i < 40; ++i) std::ofstream(level / ("file_with_a_long_name_" + std::to_string(i))) << i;
    fs::create_directories(level / "empty");
    fs::create_directory_symlink(outside, level / "out");
    level /= "deeper";
    fs::create_directory(level);
  }
}

// The removal ends the process in its real use: each run is a child of its
// own, which tells by its status whether the folders went.
TEST(OwnedFoldersDeathTest, RemovedAtOnceWithTheirLockFilesButNothingOutside) {
  Scratch scratch;
  const fs::path outside = scratch.path / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "kept") << "kept";
  const fs::path first = scratch.path / ".tmpFirst1";
  const fs::path second = scratch.path / ".tmpSecnd2";
  const fs::path forgotten = scratch.path / ".tmpForgt3";
  for (const fs::path& folder : {first, second, forgotten}) {
    fs::create_directory(folder);
    fill(folder, outside);
  }
  EXPECT_EXIT(
      {
        for (const fs::path& folder : {first, second, forgotten}) {
          const int lock = ::open((folder.native() + kOwnerLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
          if (lock < 0 || !note_owned_folder(folder.c_str(), lock)) ::_exit(2);
        }
        // A forgotten folder is no longer this process's: it stays, and its
        // lock file goes with the forgetting.
        forget_owned_folder(forgotten.c_str());
        remove_owned_folders_now();
        // Noted after the removal began: refused.
        ::_exit(note_owned_folder(first.c_str(), -1) ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(first.native() + kOwnerLockSuffix));
  EXPECT_FALSE(fs::exists(second.native() + kOwnerLockSuffix));
  EXPECT_TRUE(fs::exists(forgotten / "deeper" / "deeper"));
  EXPECT_FALSE(fs::exists(forgotten.native() + kOwnerLockSuffix));
  EXPECT_TRUE(fs::exists(outside / "kept"));
}

}  // namespace
}  // namespace runner
