#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/execution/current_case.hpp"
#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/golden/recorder.hpp"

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
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CaseNamedGoldenFiles, RecordThenCompareTheFilesNamedAfterTheRunningCase) {
  Scratch scratch;
  const std::filesystem::path folder = scratch / "store";
  Notes notes;
  const Recorder recorder(notes.stream());
  const Outcome outcome{3, "out\n", "err\n"};
  {
    const CurrentCaseName running("greets::\"../up\"");
    EXPECT_EQ(failure_of([&] { Store(folder, RecordMode{&recorder, ""}).check_outcome(outcome); }), "");
    EXPECT_EQ(failure_of([&] { Store(folder, RecordMode{&recorder, ""}).check("value\n"); }), "");
  }
  // The row's folder is made; the ".." of the row's value stays one name inside it.
  EXPECT_EQ(files_below(scratch.path()),
            (std::vector<std::string>{"store/greets/\"..%2Fup\".exitcode", "store/greets/\"..%2Fup\".golden",
                                      "store/greets/\"..%2Fup\".stderr", "store/greets/\"..%2Fup\".stdout"}));
  EXPECT_EQ(read_file(folder / "greets" / "\"..%2Fup\".exitcode").bytes, "3\n");

  const CurrentCaseName running("greets::\"../up\"");
  const Store comparing(folder, RecordMode{});
  EXPECT_EQ(failure_of([&] { comparing.check_outcome(outcome); }), "");
  EXPECT_EQ(failure_of([&] { comparing.check("value\n"); }), "");
  const std::string differs = failure_of([&] { comparing.check_outcome(Outcome{3, "other\n", "err\n"}); });
  EXPECT_EQ(differs.rfind("golden file " + (folder / "greets" / "\"..%2Fup\".stdout").native() + " differs", 0), 0u)
      << differs;
}

TEST(CaseNamedGoldenFiles, APlainCaseUsesTheStoreFolderItself) {
  Scratch folder;
  ASSERT_EQ(write_file(folder / "knows_its_name.stdout", "hi\n"), 0);
  const CurrentCaseName running("knows_its_name");
  EXPECT_EQ(failure_of([&] { Store(folder.path(), RecordMode{}).check_outcome(Outcome{0, "hi\n", ""}, kStdout); }),
            "");
}

TEST(CaseNamedGoldenFiles, FailWithoutARunningCaseOrWithANameThatNamesNoFile) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store store(folder.path(), RecordMode{&recorder, ""});
  EXPECT_EQ(failure_of([&] { store.check("value"); }),
            "a golden file named after the running case was checked where no case runs (a thread the case started "
            "runs none): give the golden file a name");
  const CurrentCaseName running("rows::");
  EXPECT_EQ(failure_of([&] { store.check_outcome(Outcome{}); }),
            "the case name 'rows::' names no golden file: it is empty, or a \"::\" in it has nothing on one side");
  EXPECT_EQ(files_below(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace runner::golden
