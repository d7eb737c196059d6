#include "runner/golden/references.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "runner/golden/golden_test_support.hpp"
#include "runner/expression_checks.hpp"

namespace runner::golden {
namespace {

using test_support::Scratch;

std::vector<std::filesystem::path> in(const std::filesystem::path& folder, const std::vector<const char*>& names) {
  std::vector<std::filesystem::path> paths;
  for (const char* name : names) paths.push_back(folder / name);
  return paths;
}

// A golden folder whose a.stdout was read: what else it holds is
// unreferenced, but for dot files, sub-folders and a.stdout's own pending
// file; the pending folder's files count only when they are pending files.
RUNNER_CASE(references_the_files_of_a_read_folder_that_no_check_read_beside_and_in_the_pending_folder) {
  Scratch scratch;
  const std::filesystem::path golden = scratch / "golden";
  const PendingFiles beside({});
  const PendingFiles elsewhere(scratch / "pending");
  const std::filesystem::path moved = elsewhere.folder_of(golden);
  std::filesystem::create_directories(golden / "sub");
  std::filesystem::create_directories(moved);
  for (const char* name : {"a.stdout", "a.stdout.pending", "b.stdout", "c.exitcode.pending", ".hidden", "sub/z"}) {
    RUNNER_CHECK_EQ(write_file(golden / name, "x"), 0);
  }
  for (const char* name : {"a.stdout.pending", "d.stdout.pending", "notes.txt"}) {
    RUNNER_CHECK_EQ(write_file(moved / name, "x"), 0);
  }
  References references;
  references.read(golden / "a.stdout");
  references.read(scratch / "never made" / "x.stdout");  // a folder that is gone holds nothing

  const Unreferenced here = references.unreferenced(beside);
  RUNNER_EXPECT_EQ(here.golden, in(golden, {"b.stdout"}));
  RUNNER_EXPECT_EQ(here.pending, in(golden, {"c.exitcode.pending"}));
  RUNNER_EXPECT(here.errors.empty());

  const Unreferenced there = references.unreferenced(elsewhere);
  RUNNER_EXPECT_EQ(there.golden, in(golden, {"b.stdout"}));
  std::vector<std::filesystem::path> pending = in(golden, {"c.exitcode.pending"});
  pending.push_back(moved / "d.stdout.pending");
  std::sort(pending.begin(), pending.end());
  RUNNER_EXPECT_EQ(there.pending, pending);
}

}  // namespace
}  // namespace runner::golden
