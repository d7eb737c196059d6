
/*
 * Runs the checks of a store that take no file name, where the golden files are named after the
 * running case. A CurrentCaseName in scope stands for that case; a store in record or compare mode
 * then checks a value or an Outcome, and failure_of gives the failure's text, empty when the check
 * passed. The first case records and then compares under the same name, so both modes must arrive
 * at the same files. The last needs the name to be refused before a folder or file is made.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runner/process/current_case.hpp"
#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/golden/recorder.hpp"
#include "runner/expression_checks.hpp"

namespace runner::golden {
namespace {

using test_support::failure_of;
using test_support::Notes;
using test_support::Scratch;

// Every file below `folder`, relative to it, in order.
std::vector<std::string> files_below(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).native());
  }
  // Directory iteration has no defined order; without the sort the callers' fixed lists would
  // match only by luck.
  std::sort(files.begin(), files.end());
  return files;
}

RUNNER_CASE(case_named_golden_files_record_then_compare_the_files_named_after_the_running_case) {
  Scratch scratch;
  const std::filesystem::path folder = scratch / "store";
  Notes notes;
  const Recorder recorder(notes.stream());
  const Outcome outcome{3, "out\n", "err\n"};
  {
    const CurrentCaseName running("greets::\"../up\"");
    // Neither store/ nor greets/ exists yet, and this recorder makes no folders: case_named_file
    // makes both, since the mode records.
    RUNNER_EXPECT_EQ(failure_of([&] { Store(folder, test_support::recording_with(recorder)).check_outcome(outcome); }),
                     "");
    RUNNER_EXPECT_EQ(failure_of([&] { Store(folder, test_support::recording_with(recorder)).check("value\n"); }), "");
  }
  // The row's folder is made; the ".." of the row's value stays one name inside it.
  RUNNER_EXPECT_EQ(files_below(scratch.path()),
                   (std::vector<std::string>{"store/greets/\"..%2Fup\".exitcode", "store/greets/\"..%2Fup\".golden",
                                             "store/greets/\"..%2Fup\".stderr", "store/greets/\"..%2Fup\".stdout"}));
  RUNNER_EXPECT_EQ(read_file(folder / "greets" / "\"..%2Fup\".exitcode").value_or(std::string()), "3\n");

  const CurrentCaseName running("greets::\"../up\"");
  const Store comparing(folder, RecordMode::comparing());
  RUNNER_EXPECT_EQ(failure_of([&] { comparing.check_outcome(outcome); }), "");
  RUNNER_EXPECT_EQ(failure_of([&] { comparing.check("value\n"); }), "");
  // Only standard output differs, so the joined message has to begin with that file; exit code 3
  // and the standard error agree and add nothing.
  const std::string differs = failure_of([&] { comparing.check_outcome(Outcome{3, "other\n", "err\n"}); });
  RUNNER_EXPECT_EQ(differs.rfind("golden file " + (folder / "greets" / "\"..%2Fup\".stdout").native() + " differs", 0),
                   0u, differs);
}

RUNNER_CASE(case_named_golden_files_a_plain_case_uses_the_store_folder_itself) {
  Scratch folder;
  RUNNER_CHECK_EQ(write_file(folder / "knows_its_name.stdout", "hi\n"), 0);
  const CurrentCaseName running("knows_its_name");
  // kStdout alone is checked, so no .exitcode or .stderr file is needed.
  RUNNER_EXPECT_EQ(failure_of([&] {
                     Store(folder.path(), RecordMode::comparing()).check_outcome(Outcome{0, "hi\n", ""}, kStdout);
                   }),
                   "");
}

RUNNER_CASE(case_named_golden_files_fail_without_a_running_case_or_with_a_name_that_names_no_file) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store store(folder.path(), test_support::recording_with(recorder));
  // A thread the case did not start as one runs no case.
  std::string outside_any_case;
  // failure_of catches the failure inside the thread, where an escaping exception would end the
  // program; the join comes before the text is read.
  std::thread([&] { outside_any_case = failure_of([&] { store.check("value"); }); }).join();
  RUNNER_EXPECT_EQ(
      outside_any_case,
      "a golden file named after the running case was checked where no case runs (a thread the case started "
      "runs none): give the golden file a name");
  const CurrentCaseName running("rows::");
  RUNNER_EXPECT_EQ(
      failure_of([&] { store.check_outcome(Outcome{}); }),
      "the case name 'rows::' names no golden file: it is empty, or a \"::\" in it has nothing on one side");
  RUNNER_EXPECT_EQ(files_below(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace runner::golden
