#include "runner/process/owned_folders.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runner/checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/process/process_test_support.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;

using testing_support::asked_alone;
using testing_support::run_case_alone;
using testing_support::SharedScratch;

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

// The folders the helper notes and removes, in a scratch folder that the
// helper, run alone, finds through the environment.
struct Folders {
  SharedScratch scratch{"OWNED_FOLDERS_TEST_SCRATCH"};
  fs::path outside = scratch.path / "outside";
  fs::path first = scratch.path / ".tmpFirst1";
  fs::path second = scratch.path / ".tmpSecnd2";
  fs::path forgotten = scratch.path / ".tmpForgt3";
};

// The removal ends the process in its real use, where the runner notes the
// folders: it runs in a process of its own, which tells by its status
// whether the noting went as it should.
RUNNER_CASE(
    owned_folders_helper_notes_and_removes_the_folders, .ignore = true,
    .ignore_message = "run alone by owned_folders_are_removed_at_once_with_their_lock_files_but_nothing_outside") {
  if (!asked_alone("owned_folders_helper_notes_and_removes_the_folders")) return;
  const Folders folders;
  for (const fs::path& folder : {folders.first, folders.second, folders.forgotten}) {
    const int lock = ::open((folder.native() + kOwnerLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || !note_owned_folder(folder.c_str(), lock)) ::_exit(2);
  }
  // A forgotten folder is no longer this process's: it stays, and its lock
  // file goes with the forgetting.
  forget_owned_folder(folders.forgotten.c_str());
  remove_owned_folders_now();
  // Noted after the removal began: refused.
  ::_exit(note_owned_folder(folders.first.c_str(), -1) ? 3 : 0);
}

RUNNER_CASE(owned_folders_are_removed_at_once_with_their_lock_files_but_nothing_outside) {
  const Folders folders;
  fs::create_directory(folders.outside);
  std::ofstream(folders.outside / "kept") << "kept";
  for (const fs::path& folder : {folders.first, folders.second, folders.forgotten}) {
    fs::create_directory(folder);
    fill(folder, folders.outside);
  }
  const auto run = run_case_alone("owned_folders_helper_notes_and_removes_the_folders");
  check(WIFEXITED(run.status), run.standard_error);
  RUNNER_EXPECT_EQ(WEXITSTATUS(run.status), 0);
  RUNNER_EXPECT(!fs::exists(folders.first));
  RUNNER_EXPECT(!fs::exists(folders.second));
  RUNNER_EXPECT(!fs::exists(folders.first.native() + kOwnerLockSuffix));
  RUNNER_EXPECT(!fs::exists(folders.second.native() + kOwnerLockSuffix));
  RUNNER_EXPECT(fs::exists(folders.forgotten / "deeper" / "deeper"));
  RUNNER_EXPECT(!fs::exists(folders.forgotten.native() + kOwnerLockSuffix));
  RUNNER_EXPECT(fs::exists(folders.outside / "kept"));
}

}  // namespace
}  // namespace runner
