#include "runner/golden/recorder.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "runner/golden/golden_test_support.hpp"
#include "runner/streams/capture.hpp"
#include "runner/death_checks.hpp"
#include "runner/table_case.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner::golden {
namespace {

using test_support::Notes;
using test_support::Scratch;

RUNNER_CASE(record_mode_golden_prune_is_one_or_zero_or_unset_like_golden_record) {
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
    auto trace = runner::note(row.record.value_or("-"), " ", row.prune.value_or("-"));
    const Result<RecordMode, std::string> mode = record_mode(environment);
    RUNNER_EXPECT_EQ(mode.ok() && mode->records(), row.records);
    RUNNER_EXPECT_EQ(mode.ok() ? std::string() : mode.error(), row.error);
  }
}

RUNNER_CASE(record_mode_golden_unreferenced_lists_or_fails_and_refuses_anything_else) {
  const std::pair<const char*, std::string> rows[] = {
      {"", ""},
      {"list", ""},
      {"fail", ""},
      {"FAIL",
       "GOLDEN_UNREFERENCED must be fail (fail the run on files no check read) or list (only list them), "
       "not 'FAIL'"},
  };
  for (const auto& [value, error] : rows) {
    for (const char* record : {"0", "1"}) {
      MapEnvironment environment;
      environment.set("GOLDEN_RECORD", record);
      environment.set("GOLDEN_UNREFERENCED", value);
      auto trace = runner::note(value, " ", record);
      const Result<RecordMode, std::string> mode = record_mode(environment);
      RUNNER_EXPECT_EQ(mode.ok() ? std::string() : mode.error(), error);
    }
  }
}

// Recording the golden files of a missing folder makes the folder when the
// recorder is asked to, as the library's own is.
RUNNER_CASE(record_mode_recording_into_a_missing_folder_makes_it_when_asked) {
  Scratch folder;
  Notes notes;
  const std::filesystem::path golden = folder / "new/deeper/run.stdout";
  RUNNER_EXPECT_EQ(Recorder(notes.stream()).record(golden, "v"), ENOENT);
  RUNNER_EXPECT_EQ(Recorder(notes.stream(), Recorder::MissingFolders::make).record(golden, "v"), 0);
  RUNNER_EXPECT_EQ(read_file(golden).value_or(std::string()), "v");
  RUNNER_EXPECT_EQ(notes.text(), "recorded " + golden.native() + "\n");
}

// A golden folder where a.stdout and b.stdout were checked and c.stdout and
// d.exitcode were not; a dot file and a sub-folder are never golden files,
// and pending files are not golden files: c.stdout.pending is left from a
// golden file no case checked, a.stdout.pending from one that was.
struct StaleFixture {
  StaleFixture() {
    for (const char* name :
         {"a.stdout", "a.stdout.pending", "b.stdout", "c.stdout", "c.stdout.pending", "d.exitcode", ".keep"}) {
      RUNNER_EXPECT_EQ(write_file(folder / name, "x"), 0);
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

RUNNER_CASE(record_mode_after_a_complete_passing_run_the_unchecked_files_are_listed_or_pruned) {
  for (const bool prune : {false, true}) {
    auto trace = runner::note(prune ? "prune" : "list");
    StaleFixture fixture;
    fixture.recorder.report_stale(true, true, prune);
    const std::string verb = prune ? "removed stale golden file: " : "stale golden file: ";
    const std::string pending_verb = prune ? "removed stale pending file: " : "stale pending file: ";
    RUNNER_EXPECT_EQ(fixture.notes.text(), verb + (fixture.folder / "c.stdout").native() + "\n" + verb +
                                               (fixture.folder / "d.exitcode").native() + "\n" + pending_verb +
                                               (fixture.folder / "c.stdout.pending").native() + "\n");
    RUNNER_EXPECT_EQ(fixture.present("c.stdout"), !prune);
    RUNNER_EXPECT_EQ(fixture.present("d.exitcode"), !prune);
    RUNNER_EXPECT_EQ(fixture.present("c.stdout.pending"), !prune);
    RUNNER_EXPECT(fixture.present("a.stdout.pending"));
    RUNNER_EXPECT(fixture.present("a.stdout") && fixture.present(".keep") && fixture.present("sub"));
  }
}

RUNNER_CASE(record_mode_a_filtered_or_failing_run_lists_and_removes_nothing_and_says_so) {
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
    RUNNER_EXPECT_EQ(fixture.notes.text(), row.note);
    RUNNER_EXPECT(fixture.present("c.stdout") && fixture.present("d.exitcode"));
  }
}

// The names in the folder `folder`, sorted.
std::vector<std::string> entries_of(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A golden file as a recording finds it: absent, a file with its own mode,
// or reached through a symbolic link (relative, or through a second link).
struct Before {
  bool exists;
  mode_t mode;
  std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
};

RUNNER_TABLE_CASE(recorder_replaces_the_file_in_one_step_keeping_mode_and_links, Before,
                  {{"no_file_yet", {false, 0, {}}},
                   {"file_of_mode_0640", {true, 0640, {}}},
                   {"link_to_a_file_of_mode_0604", {true, 0604, {{"golden", "real/target"}}}},
                   {"link_to_a_link", {true, 0600, {{"golden", "hop"}, {"hop", "real/target"}}}}}) {
  Scratch dir;
  std::filesystem::create_directory(dir / "real");
  const std::filesystem::path target = row.links.empty() ? dir / "golden" : dir / "real/target";
  for (const auto& [name, points_to] : row.links) std::filesystem::create_symlink(points_to, dir / name);
  int old_reader = -1;
  if (row.exists) {
    RUNNER_CHECK_EQ(write_file(target, "old\n"), 0);
    RUNNER_CHECK_EQ(::chmod(target.c_str(), row.mode), 0);
    // A comparing run that opened the file before keeps reading it whole.
    old_reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    RUNNER_CHECK_GE(old_reader, 0);
  }
  std::vector<std::string> expected = entries_of(target.parent_path());
  if (!row.exists) expected.push_back(target.filename());
  std::sort(expected.begin(), expected.end());

  Notes notes;
  RUNNER_CHECK_EQ(Recorder(notes.stream()).record(dir / "golden", "new contents\n"), 0);

  RUNNER_EXPECT_EQ(read_file(target).value_or(std::string()), "new contents\n");
  for (const auto& [name, points_to] : row.links) RUNNER_EXPECT(std::filesystem::is_symlink(dir / name));
  struct stat info {};
  RUNNER_CHECK_EQ(::stat(target.c_str(), &info), 0);
  if (row.exists) {
    RUNNER_EXPECT_EQ(info.st_mode & 07777, row.mode);
    char old[16] = {};
    RUNNER_EXPECT_EQ(::pread(old_reader, old, sizeof old, 0), 4);
    RUNNER_EXPECT_EQ(std::string_view(old), "old\n");
    ::close(old_reader);
  }
  RUNNER_EXPECT_EQ(entries_of(target.parent_path()), expected, "no temporary file is left");
}

RUNNER_CASE(recorder_a_failed_recording_leaves_the_old_file_whole_and_no_temporary_file) {
  Scratch dir;
  const std::filesystem::path golden = dir / "list_empty.stdout";
  RUNNER_CHECK_EQ(write_file(golden, "the old golden output\n"), 0);
  Notes notes;
  const Recorder recorder(notes.stream());
  // Like a disk that fills up half-way through the new contents: the limit
  // on a file's size (a write past it fails with EFBIG instead of raising
  // SIGXFSZ) is the process's, so the recording is made in a child.
  runner::check_exits(0, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered{};
    ::getrlimit(RLIMIT_FSIZE, &lowered);
    lowered.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    const int error = recorder.record(golden, "the new golden output, longer than the room\n");
    if (error != EFBIG) {
      std::fprintf(stderr, "record gave %d, not EFBIG\n", error);
      std::_Exit(1);
    }
    std::_Exit(0);
  });
  RUNNER_EXPECT_EQ(read_file(golden).value_or(std::string()), "the old golden output\n");
  RUNNER_EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"list_empty.stdout"});
  RUNNER_EXPECT_EQ(notes.text(), "");
}

RUNNER_CASE(recorder_notes_reach_standard_error_past_the_case_capture) {
  // A recording case runs with its output captured: its notes must still
  // reach the process's standard error, and only there. As in a run, the
  // capture is in place before the case asks for its recorder. Descriptor 2
  // is moved to a file, which only a child may do.
  Scratch dir;
  const std::filesystem::path golden = dir / "stop_all.exitcode";
  const std::filesystem::path stderr_file = dir / "stderr";
  std::string captured_text;
  runner::check_exits(0, [&] {
    install_output_capture();
    const RecordMode recording = RecordMode::recording();
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved < 0 || file < 0) std::_Exit(2);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    CaptureBuffer captured;
    int error = 0;
    {
      ScopedCapture capture(captured);
      std::cerr << "the case's own line\n";
      error = recording.state().recorder->record(golden, "42\n");
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    if (error != 0 || captured.contents() != "the case's own line\n") {
      std::fprintf(stderr, "error %d, captured '%s'\n", error, captured.contents().c_str());
      std::_Exit(1);
    }
    std::_Exit(0);
  });
  RUNNER_EXPECT_EQ(read_file(golden).value_or(std::string()), "42\n");
  RUNNER_EXPECT_EQ(read_file(stderr_file).value_or(std::string()), "recorded " + golden.native() + "\n");
}

}  // namespace
}  // namespace runner::golden
