/*
 * Exercises Sandbox against real folders: the folder it makes, the error when the parent is
 * absent, removal on destruction, and hand-over by move. Two cases copy the sandbox's path out of
 * an inner scope, so that they can look at the disk after the destructor has run.
 */
#include <filesystem>
#include <regex>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/golden.hpp"
#include "runner/golden/file_system.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/golden/temp_dir.hpp"

namespace runner::golden {
namespace {

using test_support::Scratch;

RUNNER_CASE(sandbox_made_in_a_folder_is_private_named_tmp_and_six_characters_and_made_absolute) {
  Scratch scratch;
  std::filesystem::path kept;
  {
    Result<Sandbox, OsError> made = Sandbox::make_in(scratch.path());
    RUNNER_CHECK(made.ok());
    kept = made->path();
    RUNNER_EXPECT_EQ(kept.parent_path(), scratch.path());
    RUNNER_EXPECT(std::regex_match(kept.filename().native(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")));
    // The whole permission set is compared, so a single bit for group or others would fail this.
    RUNNER_EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms::owner_all);
  }
  RUNNER_EXPECT(!std::filesystem::exists(kept));

  // A relative parent is taken from the current folder.
  Result<Sandbox, OsError> here = Sandbox::make_in(".");
  RUNNER_CHECK(here.ok());
  RUNNER_EXPECT(here->path().is_absolute());
  // Paths compare element by element without being normalised: from /work the parent is "/work/.",
  // which does not equal "/work".
  RUNNER_EXPECT_EQ(here->path().parent_path(), std::filesystem::current_path() / ".");
}

RUNNER_CASE(sandbox_that_cannot_be_made_gives_the_error) {
  Scratch scratch;
  // The parent itself is not created, so the missing folder surfaces as ENOENT.
  const Result<Sandbox, OsError> made = Sandbox::make_in(scratch / "absent");
  RUNNER_CHECK(!made.ok());
  RUNNER_EXPECT_EQ(made.error().code, ENOENT);
  RUNNER_EXPECT_EQ(made.error().text(), "os error 2 (NotFound): No such file or directory");
}

RUNNER_CASE(sandbox_removal_never_follows_links_out_of_the_folder) {
  Scratch dir;
  const std::filesystem::path outside = dir / "outside";
  std::filesystem::create_directories(outside);
  RUNNER_CHECK_EQ(write_file(outside / "keep.txt", "precious"), 0);
  std::filesystem::path kept;
  {
    Result<Sandbox, OsError> sandbox = Sandbox::make_in(dir.path());
    RUNNER_CHECK(sandbox.ok());
    kept = sandbox->path();
    std::filesystem::create_directories(kept / "deep/er/still");
    RUNNER_CHECK_EQ(write_file(kept / "deep/er/still/file", "x"), 0);
    std::filesystem::create_directory_symlink(outside, kept / "deep/link_to_outside");
    std::filesystem::create_symlink(outside / "keep.txt", kept / "link_to_file");
    std::filesystem::create_directory(kept / "locked");
    // An ordinary user cannot list a folder with no permissions, so removal has to cope with one.
    std::filesystem::permissions(kept / "locked", std::filesystem::perms::none);
  }
  // symlink_status does not follow links, so even a dangling link left at this path would count as
  // still present.
  RUNNER_EXPECT(!std::filesystem::exists(std::filesystem::symlink_status(kept)));
  RUNNER_EXPECT_EQ(read_file(outside / "keep.txt").value_or(std::string()), "precious");
}

RUNNER_CASE(sandbox_moving_hands_over_ownership) {
  Scratch dir;
  Result<Sandbox, OsError> first = Sandbox::make_in(dir.path());
  RUNNER_CHECK(first.ok());
  const std::filesystem::path first_path = first->path();
  Sandbox second(std::move(*first));
  // The move leaves `first` without state, and path() then returns an empty path.
  RUNNER_EXPECT(first->path().empty());
  RUNNER_EXPECT_EQ(second.path(), first_path);
  RUNNER_EXPECT(std::filesystem::exists(first_path));
  Result<Sandbox, OsError> third = Sandbox::make_in(dir.path());
  RUNNER_CHECK(third.ok());
  // Move assignment shifts the old state of `second` into a local that is destroyed before the
  // operator returns, which removes the first folder here and not at the end of the case.
  second = std::move(*third);
  runner::expect(!std::filesystem::exists(first_path), "the sandbox that was replaced is removed");
}

}  // namespace
}  // namespace runner::golden
