/*
 * Checks where pending files go, how they are written and removed, and how the environment picks
 * their folder. The first and last cases run tables of rows through path and string work alone,
 * while the middle one touches real files in a scratch folder. Rows that need the project root
 * build it from the current folder, so the tests do not depend on where they run.
 */
#include "runner/golden/pending_files.hpp"

#include <optional>
#include <string>

#include "runner/golden/golden_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner::golden {
namespace {

using test_support::Scratch;

RUNNER_CASE(pending_files_beside_the_golden_file_or_under_the_folder_at_its_path_from_the_project_root) {
  const std::filesystem::path root = std::filesystem::current_path();
  struct Row {
    const char* label;
    std::filesystem::path folder;
    std::filesystem::path golden;
    std::filesystem::path pending;
  };
  // With the root at /w/p, the outside row's golden file is /w/other/x.exitcode, reached from the
  // root only through "..", so it maps to /ci/out/w/other/x.exitcode.pending. The row with
  // "./golden/../golden" needs the path normalised first.
  const Row rows[] = {
      {"beside, relative", "", "tests/golden/greet.stdout", "tests/golden/greet.stdout.pending"},
      {"beside, absolute", "", "/elsewhere/g/x.stderr", "/elsewhere/g/x.stderr.pending"},
      {"folder, relative under the root", "/ci/out", "tests/golden/greet.stdout",
       "/ci/out/tests/golden/greet.stdout.pending"},
      {"folder, absolute under the root", "/ci/out", root / "tests/./golden/../golden/greet.stdout",
       "/ci/out/tests/golden/greet.stdout.pending"},
      {"folder, outside the root", "/ci/out", root.parent_path() / "other/x.exitcode",
       std::filesystem::path("/ci/out") / root.parent_path().relative_path() / "other/x.exitcode.pending"},
      {"relative folder", "pending", "g/x.stdout", "pending/g/x.stdout.pending"},
  };
  for (const Row& row : rows) {
    auto trace = runner::note(row.label);
    RUNNER_EXPECT_EQ(PendingFiles(row.folder).path_of(row.golden), row.pending);
  }
}

RUNNER_CASE(pending_files_writing_makes_the_folders_and_replaces_the_file_and_removing_leaves_none) {
  Scratch scratch;
  const PendingFiles pending(scratch / "artefacts");
  const std::filesystem::path golden = scratch / "g/x.stdout";
  const std::filesystem::path written = pending.path_of(golden);
  // This write has to make the folders too; the next finds them there and must replace the bytes,
  // not append.
  RUNNER_EXPECT_EQ(pending.write(golden, "first"), 0);
  RUNNER_EXPECT_EQ(pending.write(golden, "second\n"), 0);
  // An unreadable file counts as empty here and so fails the comparison.
  RUNNER_EXPECT_EQ(read_file(written).value_or(std::string()), "second\n");
  pending.remove(golden);
  RUNNER_EXPECT(!(std::filesystem::exists(written)));
  pending.remove(golden);  // none to remove: no harm
  // A folder in the way is an error, reported as a value.
  RUNNER_CHECK_EQ(write_file(scratch / "blocked", ""), 0);
  // The pending folder would lie below a regular file, so making it fails and write returns that
  // errno before it replaces anything.
  RUNNER_EXPECT_EQ(PendingFiles(scratch / "blocked").write(golden, "v"), ENOTDIR);
}

RUNNER_CASE(pending_files_the_folder_comes_from_golden_pending_dir_then_bazels_outputs_folder) {
  struct Row {
    // No value leaves the variable unset, while "" sets it to nothing; both must fall through to
    // the next choice.
    std::optional<std::string> pending_dir;
    std::optional<std::string> outputs_dir;
    std::filesystem::path folder;
    std::string review;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, "", "golden-review"},
      {"", "", "", "golden-review"},
      {"/ci/pending", "/bazel/out", "/ci/pending", "golden-review --from /ci/pending"},
      {"", "/bazel/out", "/bazel/out", "golden-review --from /bazel/out"},
      {"my pending", std::nullopt, "my pending", "golden-review --from 'my pending'"},
  };
  for (const Row& row : rows) {
    MapEnvironment environment;
    if (row.pending_dir) environment.set("GOLDEN_PENDING_DIR", *row.pending_dir);
    if (row.outputs_dir) environment.set("TEST_UNDECLARED_OUTPUTS_DIR", *row.outputs_dir);
    const PendingFiles pending(pending_folder(environment));
    RUNNER_EXPECT_EQ(pending.folder(), row.folder);
    // The space in "my pending" brings the quotes; the plain paths stay bare.
    RUNNER_EXPECT_EQ(pending.review_command(), row.review);
  }
}

}  // namespace
}  // namespace runner::golden
