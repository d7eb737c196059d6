#include "runner/golden/recorder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "runner/golden/golden_test_support.hpp"

namespace runner::golden {
namespace {

using test_support::Notes;
using test_support::Scratch;

TEST(RecordMode, GoldenPruneIsOneOrZeroOrUnsetLikeGoldenRecord) {
  struct Row {
    std::optional<std::string> record;
    std::optional<std::string> prune;
    bool records;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"1", std::nullopt, true, ""},
      {"1", "0", true, ""},
      {"1", "1", true, ""},
      {std::nullopt, "1", false, ""},
      {"1", "yes", false, "GOLDEN_PRUNE must be 1 (remove stale golden files) or 0 (keep them), not 'yes'"},
      {"0", " 1", false, "GOLDEN_PRUNE must be 1 (remove stale golden files) or 0 (keep them), not ' 1'"},
      {"x", "x", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'x'"},
  };
  for (const Row& row : rows) {
    MapEnvironment environment;
    if (row.record) environment.set("GOLDEN_RECORD", *row.record);
    if (row.prune) environment.set("GOLDEN_PRUNE", *row.prune);
    const RecordMode mode = record_mode(environment);
    EXPECT_EQ(mode.recorder != nullptr, row.records) << row.record.value_or("-") << " " << row.prune.value_or("-");
    EXPECT_EQ(mode.error, row.error);
  }
}

TEST(RecordMode, GoldenUnreferencedListsOrFailsAndRefusesAnythingElse) {
  const std::pair<const char*, std::string> rows[] = {
      {"", ""},
      {"list", ""},
      {"fail", ""},
      {"FAIL", "GOLDEN_UNREFERENCED must be fail (fail the run on files no check read) or list (only list them), "
               "not 'FAIL'"},
  };
  for (const auto& [value, error] : rows) {
    for (const char* record : {"0", "1"}) {
      MapEnvironment environment;
      environment.set("GOLDEN_RECORD", record);
      environment.set("GOLDEN_UNREFERENCED", value);
      EXPECT_EQ(record_mode(environment).error, error) << value << " " << record;
    }
  }
}

// Recording the golden files of a missing folder makes the folder when the
// recorder is asked to, as the library's own is.
TEST(RecordMode, RecordingIntoAMissingFolderMakesItWhenAsked) {
  Scratch folder;
  Notes notes;
  const std::filesystem::path golden = folder / "new/deeper/run.stdout";
  EXPECT_EQ(Recorder(notes.stream()).record(golden, "v"), ENOENT);
  EXPECT_EQ(Recorder(notes.stream(), Recorder::MissingFolders::make).record(golden, "v"), 0);
  EXPECT_EQ(read_file(golden).bytes, "v");
  EXPECT_EQ(notes.text(), "recorded " + golden.native() + "\n");
}

// A golden folder where a.stdout and b.stdout were checked and c.stdout and
// d.exitcode were not; a dot file and a sub-folder are never golden files,
// and pending files are not golden files: c.stdout.pending is left from a
// golden file no case checked, a.stdout.pending from one that was.
struct StaleFixture {
  StaleFixture() {
    for (const char* name : {"a.stdout", "a.stdout.pending", "b.stdout", "c.stdout", "c.stdout.pending",
                             "d.exitcode", ".keep"}) {
      EXPECT_EQ(write_file(folder / name, "x"), 0);
    }
    std::filesystem::create_directory(folder / "sub");
    recorder.checked(folder / "a.stdout");
    recorder.checked(folder / "b.stdout");
  }
  bool present(const char* name) const { return std::filesystem::exists(folder / name); }

  Scratch folder;
  Notes notes;
  Recorder recorder{notes.stream()};
};

TEST(RecordMode, AfterACompletePassingRunTheUncheckedFilesAreListedOrPruned) {
  for (const bool prune : {false, true}) {
    SCOPED_TRACE(prune ? "prune" : "list");
    StaleFixture fixture;
    fixture.recorder.report_stale(true, true, prune);
    const std::string verb = prune ? "removed stale golden file: " : "stale golden file: ";
    const std::string pending_verb = prune ? "removed stale pending file: " : "stale pending file: ";
    EXPECT_EQ(fixture.notes.text(), verb + (fixture.folder / "c.stdout").native() + "\n" + verb +
                                        (fixture.folder / "d.exitcode").native() + "\n" + pending_verb +
                                        (fixture.folder / "c.stdout.pending").native() + "\n");
    EXPECT_EQ(fixture.present("c.stdout"), !prune);
    EXPECT_EQ(fixture.present("d.exitcode"), !prune);
    EXPECT_EQ(fixture.present("c.stdout.pending"), !prune);
    EXPECT_TRUE(fixture.present("a.stdout.pending"));
    EXPECT_TRUE(fixture.present("a.stdout") && fixture.present(".keep") && fixture.present("sub"));
  }
}

TEST(RecordMode, AFilteredOrFailingRunListsAndRemovesNothingAndSaysSo) {
  struct Row {
    bool selected_every_case;
    bool every_case_passed;
    bool prune;
    std::string note;
  };
  const std::vector<Row> rows = {
      {false, true, false, "not listing stale golden files: the run did not select every case\n"},
      {true, false, false, "not listing stale golden files: not every case passed\n"},
      {false, false, true, "not pruning stale golden files: the run did not select every case\n"},
  };
  for (const Row& row : rows) {
    StaleFixture fixture;
    fixture.recorder.report_stale(row.selected_every_case, row.every_case_passed, row.prune);
    EXPECT_EQ(fixture.notes.text(), row.note);
    EXPECT_TRUE(fixture.present("c.stdout") && fixture.present("d.exitcode"));
  }
}

}  // namespace
}  // namespace runner::golden
