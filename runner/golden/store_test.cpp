/*
 * Checks stores that are given file names against real files in a fresh Scratch folder. A case
 * writes the golden files it needs, builds a Store with a mode of its own rather than the one
 * record_mode() gives, and judges the check by the text from failure_of (empty for a pass), by the
 * files left behind and by the notes of a Recorder. Several cases compare whole messages, so the
 * wording and the order of the parts count as behaviour here.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runner/golden.hpp"
#include "runner/golden/command_text.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/golden/pending_files.hpp"
#include "runner/golden/recorder.hpp"
#include "runner/golden/references.hpp"
#include "runner/golden/sandbox_state.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

namespace runner::golden {
namespace {

using test_support::failure_of;
using test_support::Notes;
using test_support::Scratch;

const std::string kAccept = "to accept the value, run: GOLDEN_RECORD=1 ";

struct MismatchRow {
  const char* label;
  const char* golden;  // nullptr: no golden file
  // A std::string rather than a C string, since the binary row holds a NUL byte; that row passes
  // the length 6 so that the byte after the NUL is kept.
  std::string golden_bytes;
  std::string value;
  std::string middle;  // what stands between the file's line and the accept line
};

// Trailing spaces are shown as U+23B5 marks, so "a " against "a  " reads as one mark against two.
// The binary row gets a hex view: offsets 0 to 4 agree (89 50 4e 47 00), and 01 against 02 is
// reported at offset 5. A missing file is shown as a difference from nothing, @@ -0,0 +1,2 @@ for
// a value of two lines.
RUNNER_CASE(golden_store_mismatch_names_the_file_shows_the_difference_and_ends_with_the_accept_command) {
  const MismatchRow rows[] = {
      {"text", "greeting.stdout", "hello\nworld\nbye\n", "hello\nWorld\nbye\n",
       " differs from the value (- golden file, + value)\n@@ -1,3 +1,3 @@\n hello\n-world\n+World\n bye\n"},
      {"missing final line feed", "greeting.stdout", "hello\n", "hello",
       " differs from the value (- golden file, + value)\n@@ -1,1 +1,1 @@\n-hello\n+hello\n"
       "\\ No newline at end of file\n"},
      {"binary", "image.bin", std::string("\x89PNG\0\1", 6), std::string("\x89PNG\0\2", 6),
       " differs from the value (- golden file, + value)\nexpected: 6 bytes\n  actual: 6 bytes\n"
       "first difference at offset 5 (0x5)\nexpected at 0x0: 89 50 4e 47 00 01 (end)\n"
       "  actual at 0x0: 89 50 4e 47 00 02 (end)\n"},
      {"trailing spaces", "spaced.stdout", "a \nb\n", "a  \nb\n",
       " differs from the value (- golden file, + value)\n@@ -1,2 +1,2 @@\n-a\u23b5\n+a\u23b5\u23b5\n b\n"},
      {"missing file", nullptr, "", "any thing \n\n",
       " is missing; the value it would hold:\n@@ -0,0 +1,2 @@\n+any thing\u23b5\n+\n"},
      {"missing file, no bytes", nullptr, "", "", " is missing; the value it would hold:\n(no bytes)\n"},
  };
  for (const MismatchRow& row : rows) {
    Scratch folder;
    const std::string name = row.golden ? row.golden : "absent.stdout";
    if (row.golden) {
      RUNNER_CHECK_EQ(write_file(folder / name, row.golden_bytes), 0);
    }
    // RecordMode::comparing() keeps no pending files, so no "saved for review" line stands between
    // the difference and the accept command.
    const Store store(folder.path(), RecordMode::comparing());
    const std::string message = failure_of([&] { store.check(name, row.value); });
    // A note would join the message failure_of catches: the row is named
    // in the check's text instead.
    RUNNER_EXPECT_EQ(message,
                     "golden file " + (folder / name).native() + row.middle + kAccept + shell_line(own_command_line()),
                     row.label);
  }
}

RUNNER_CASE(golden_store_agreeing_value_passes_and_nothing_is_written) {
  Scratch folder;
  RUNNER_CHECK_EQ(write_file(folder / "same.stdout", "same\n"), 0);
  RUNNER_EXPECT_EQ(failure_of([&] { Store(folder.path(), RecordMode::comparing()).check("same.stdout", "same\n"); }),
                   "");
}

RUNNER_CASE(golden_store_mode_error_fails_every_check_without_touching_the_file) {
  Scratch folder;
  // A failed Result in place of a mode: compare returns its text as ModeError before it reads or
  // records anything.
  const Store store(folder.path(), failed(std::string("GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'x'")));
  RUNNER_EXPECT_EQ(failure_of([&] { store.check("new.stdout", "v"); }),
                   "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'x'");
  RUNNER_EXPECT(!(std::filesystem::exists(folder / "new.stdout")));
}

RUNNER_CASE(golden_store_record_mode_creates_and_rewrites_only_what_disagrees_and_names_each_change) {
  Scratch folder;
  RUNNER_CHECK_EQ(write_file(folder / "kept.stdout", "kept\n"), 0);
  RUNNER_CHECK_EQ(write_file(folder / "changed.stdout", "old\n"), 0);
  // Two days back, so that a rewrite of kept.stdout would show in its time even if it wrote the
  // same bytes.
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(folder / "kept.stdout", long_ago);
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store store(folder.path(), test_support::recording_with(recorder));
  // The first value agrees and its file is left alone; the second differs and the third has no
  // file, so both are recorded. The notes follow this order.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"kept.stdout", "kept\n"}, {"changed.stdout", "new\n"}, {"created.stdout", "fresh"}}) {
    RUNNER_EXPECT_EQ(failure_of([&] { store.check(name, value); }), "", name);
    RUNNER_EXPECT_EQ(read_file(folder / name).value_or(std::string()), value, name);
  }
  RUNNER_EXPECT_EQ(std::filesystem::last_write_time(folder / "kept.stdout"), long_ago);
  RUNNER_EXPECT_EQ(notes.text(), "recorded " + (folder / "changed.stdout").native() + "\nrecorded " +
                                     (folder / "created.stdout").native() + "\n");
}

RUNNER_CASE(golden_store_recording_failure_fails_the_check_with_the_file_and_the_error) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream());
  // This recorder makes no folders. The failed read only counts as a disagreement; the write then
  // fails with ENOENT, which compare turns into RecordFailed.
  const Store store(folder / "no such folder", test_support::recording_with(recorder));
  RUNNER_EXPECT_EQ(failure_of([&] { store.check("x.stdout", "v"); }),
                   "golden file " + (folder / "no such folder" / "x.stdout").native() +
                       " cannot be written: os error 2 (NotFound): No such file or directory");
}

RUNNER_CASE(golden_store_recording_makes_the_folders_the_golden_file_needs) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream(), Recorder::MissingFolders::make);
  const Store store(folder / "new" / "golden", test_support::recording_with(recorder));
  RUNNER_EXPECT_EQ(failure_of([&] { store.check("sub/x.stdout", "v\n"); }), "");
  RUNNER_EXPECT_EQ(read_file(folder / "new/golden/sub/x.stdout").value_or(std::string()), "v\n");
}

// A store whose mode keeps pending values, as the library's own modes do.
struct PendingFixture {
  const std::filesystem::path& path() const { return folder.path(); }
  // Gives an empty string both for an absent pending file and for one without bytes; has_pending
  // tells whether the file exists.
  std::string pending_of(const std::string& name) const {
    return read_file(folder / (name + ".pending")).value_or(std::string());
  }
  bool has_pending(const std::string& name) const { return std::filesystem::exists(folder / (name + ".pending")); }

  // The modes built from a fixture point to `pending` and `references`, so the fixture has to
  // outlive the stores that use them.
  Scratch folder;
  PendingFiles pending{{}};
  References references;
};

RUNNER_CASE(golden_store_a_value_that_differs_or_is_new_is_saved_for_review_and_the_message_says_where) {
  PendingFixture fixture;
  RUNNER_CHECK_EQ(write_file(fixture.folder / "greet.stdout", "hello\n"), 0);
  Store store(fixture.path(), test_support::comparing_with(&fixture.pending, &fixture.references));
  // The replacement has to be in place before the check, which runs the normalisers the store has
  // at that moment.
  store.replace("1234", "<pid>");
  const std::string accept = kAccept + shell_line(own_command_line());
  // "hello 1234" becomes "hello <pid>" before it is compared, so both the difference and the
  // pending file hold the normalised text, the form a golden file has too.
  RUNNER_EXPECT_EQ(failure_of([&] { store.check("greet.stdout", "hello 1234\n"); }),
                   "golden file " + (fixture.folder / "greet.stdout").native() +
                       " differs from the value (- golden file, + value)\n@@ -1,1 +1,1 @@\n-hello\n+hello <pid>\n"
                       "the value is saved for review in " +
                       (fixture.folder / "greet.stdout.pending").native() + "; review it with: golden-review\n" +
                       accept);
  RUNNER_EXPECT_EQ(fixture.pending_of("greet.stdout"), "hello <pid>\n");
  RUNNER_EXPECT_EQ(failure_of([&] { store.check("new.stdout", "fresh\n"); }),
                   "golden file " + (fixture.folder / "new.stdout").native() +
                       " is missing; the value it would hold:\n@@ -0,0 +1,1 @@\n+fresh\n"
                       "the value is saved for review in " +
                       (fixture.folder / "new.stdout.pending").native() + "; review it with: golden-review\n" + accept);
  RUNNER_EXPECT_EQ(fixture.pending_of("new.stdout"), "fresh\n");
  RUNNER_EXPECT(!(std::filesystem::exists(fixture.folder / "new.stdout")));
}

RUNNER_CASE(golden_store_a_value_that_agrees_or_is_recorded_removes_its_pending_file_and_no_other) {
  PendingFixture fixture;
  RUNNER_CHECK_EQ(write_file(fixture.folder / "same.stdout", "same\n"), 0);
  // Left-overs of an earlier run: same.stdout is going to agree, recorded.stdout has no golden
  // file and is going to be recorded, and other.stdout is not checked at all.
  for (const char* name : {"same.stdout", "other.stdout", "recorded.stdout"}) {
    RUNNER_CHECK_EQ(write_file(fixture.folder / (std::string(name) + ".pending"), "old"), 0);
  }
  const Store comparing(fixture.path(), test_support::comparing_with(&fixture.pending, &fixture.references));
  RUNNER_EXPECT_EQ(failure_of([&] { comparing.check("same.stdout", "same\n"); }), "");
  RUNNER_EXPECT(!(fixture.has_pending("same.stdout")));
  RUNNER_EXPECT(fixture.has_pending("other.stdout"));
  Notes notes;
  const Recorder recorder(notes.stream());
  // Record mode with the same pending files. The pending file goes only after the record has
  // succeeded: a failed one returns before the removal.
  const Store recording(fixture.path(), test_support::recording_with(recorder, &fixture.pending));
  RUNNER_EXPECT_EQ(failure_of([&] { recording.check("recorded.stdout", "new\n"); }), "");
  RUNNER_EXPECT(!(fixture.has_pending("recorded.stdout")));
  RUNNER_EXPECT(fixture.has_pending("other.stdout"));
}

RUNNER_CASE(golden_store_a_mode_without_pending_files_writes_and_removes_none) {
  Scratch folder;
  RUNNER_CHECK_EQ(write_file(folder / "kept.stdout.pending", "old"), 0);
  RUNNER_CHECK_EQ(write_file(folder / "kept.stdout", "v"), 0);
  const Store store(folder.path(), RecordMode::comparing());
  RUNNER_EXPECT_NE(failure_of([&] { store.check("differs.stdout", "v"); }), "");
  // Called without failure_of, so a failure would fail this case. The value agrees, which in a
  // mode with pending files would remove kept.stdout.pending; here `mode.pending` is null and the
  // file stays.
  store.check("kept.stdout", "v");
  RUNNER_EXPECT(!(std::filesystem::exists(folder / "differs.stdout.pending")));
  RUNNER_EXPECT(std::filesystem::exists(folder / "kept.stdout.pending"));
}

RUNNER_CASE(golden_store_an_outcome_names_every_missing_file_with_its_value_in_one_failure) {
  PendingFixture fixture;
  RUNNER_CHECK_EQ(write_file(fixture.folder / "run.stdout", "out\n"), 0);
  const Store store(fixture.path(), test_support::comparing_with(&fixture.pending, &fixture.references));
  const std::string message = failure_of([&] { store.check_outcome("run", Outcome{2, "out\n", "oops\n"}); });
  // The part of the message for one missing file with a one-line value. The accept command is left
  // out, as it ends the joined message once.
  const auto missing = [&](const std::string& name, const std::string& value) {
    return "golden file " + (fixture.folder / name).native() + " is missing; the value it would hold:\n" +
           "@@ -0,0 +1,1 @@\n+" + value + "\nthe value is saved for review in " +
           (fixture.folder / (name + ".pending")).native() + "; review it with: golden-review\n";
  };
  // Exit code first, then standard error, the order check_outcome compares in; run.stdout agrees
  // and has no part in between.
  RUNNER_EXPECT_EQ(
      message, missing("run.exitcode", "2") + missing("run.stderr", "oops") + kAccept + shell_line(own_command_line()));
  RUNNER_EXPECT_EQ(fixture.pending_of("run.exitcode"), "2\n");
  RUNNER_EXPECT_EQ(fixture.pending_of("run.stderr"), "oops\n");
}

RUNNER_CASE(golden_store_a_concurrent_reader_sees_the_old_file_or_the_new_never_a_part) {
  Scratch folder;
  // The two contents differ in letter and length, so a cut or mixed read equals neither and is
  // counted as torn.
  const std::string small(1000, 'a');
  const std::string large(200000, 'b');
  RUNNER_CHECK_EQ(write_file(folder / "big.stdout", small), 0);
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store store(folder.path(), test_support::recording_with(recorder));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const Result<std::string, OsError> read = read_file(folder / "big.stdout");
      if (read && *read != small && *read != large) ++torn;
    }
  });
  // Even turns check the large value and odd turns the small one. The file starts small, so each
  // of the 100 checks disagrees with it and has to record; an agreeing value would write nothing.
  for (int i = 0; i < 100; ++i) store.check("big.stdout", i % 2 == 0 ? large : small);
  // The reader loops until this is set, so it must come before the join.
  done = true;
  reader.join();
  RUNNER_EXPECT_EQ(torn, 0);
}

RUNNER_CASE(golden_store_outcome_checks_the_named_streams_in_order) {
  Scratch folder;
  RUNNER_CHECK_EQ(write_file(folder / "run.exitcode", "3\n"), 0);
  RUNNER_CHECK_EQ(write_file(folder / "run.stdout", "out\n"), 0);
  RUNNER_CHECK_EQ(write_file(folder / "run.stderr", "err\n"), 0);
  RUNNER_CHECK_EQ(write_file(folder / "killed.exitcode", "signal 9\n"), 0);
  const Store store(folder.path(), RecordMode::comparing());
  const Outcome outcome{3, "out\n", "err\n"};
  RUNNER_EXPECT_EQ(failure_of([&] { store.check_outcome("run", outcome); }), "");
  // A signal takes precedence over the exit code: signal 9 with exit code -1 gives "signal 9", not
  // "-1".
  RUNNER_EXPECT_EQ(failure_of([&] { store.check_outcome("killed", Outcome{-1, "", "", 9}, kExitCode); }), "");
  // Only the streams named are read: no .stdout file is needed here.
  RUNNER_EXPECT_EQ(failure_of([&] {
                     // The exit code agrees, so the message is about standard error alone. An
                     // empty stream still needs a golden file: without one it is Missing, shown as
                     // (no bytes).
                     store.check_outcome("killed", Outcome{-1, "", "", 9}, kExitCode | kStderr);
                   }),
                   "golden file " + (folder / "killed.stderr").native() +
                       " is missing; the value it would hold:\n(no bytes)\n" + kAccept +
                       shell_line(own_command_line()));
  // All three parts disagree: 4 against 3, "other" against "out", nothing against "err". The first
  // file in the message must be run.exitcode.
  const std::string wrong_code = failure_of([&] { store.check_outcome("run", Outcome{4, "other\n", ""}); });
  RUNNER_EXPECT_EQ(wrong_code.rfind("golden file " + (folder / "run.exitcode").native() + " differs", 0), 0u,
                   wrong_code);
  // Every part that fails is in the one message, the accept command once.
  for (const char* part : {"run.stdout", "run.stderr"}) {
    RUNNER_EXPECT_NE(wrong_code.find("golden file " + (folder / part).native() + " differs"), std::string::npos, part);
  }
  RUNNER_EXPECT_EQ(wrong_code.find(kAccept), wrong_code.rfind(kAccept));
}

RUNNER_CASE(golden_store_a_stream_that_could_not_be_read_is_neither_compared_nor_recorded) {
  Scratch folder;
  RUNNER_CHECK_EQ(write_file(folder / "run.stdout", ""), 0);
  Notes notes;
  const Recorder recorder(notes.stream());
  Outcome outcome{0, "", "", 0};
  // The bytes stay empty and run.stdout is empty too, so a comparison would agree: the refusal can
  // come only from the error being looked at before the bytes.
  outcome.stdout_error = ENOMEM;
  const std::string refusal = "golden file " + (folder / "run.stdout").native() +
                              " is not checked: the standard output could not be read: os error 12 (OutOfMemory): "
                              "Cannot allocate memory";
  RUNNER_EXPECT_EQ(
      failure_of([&] { Store(folder.path(), RecordMode::comparing()).check_outcome("run", outcome, kStdout); }),
      refusal);
  // With the file gone, record mode would create it if the stream were compared.
  RUNNER_CHECK_EQ(std::filesystem::remove(folder / "run.stdout"), true);
  RUNNER_EXPECT_EQ(
      failure_of([&] { Store(folder.path(), test_support::recording_with(recorder)).check_outcome("run", outcome); }),
      refusal);
  RUNNER_EXPECT(!(std::filesystem::exists(folder / "run.stdout")));
  // The exit code is checked before the streams and is recorded; the refusal then leaves
  // check_outcome at once, so standard error is not recorded either.
  RUNNER_EXPECT_EQ(notes.text(), "recorded " + (folder / "run.exitcode").native() + "\n");
}

RUNNER_CASE(golden_store_normalisers_rewrite_the_value_in_the_order_added_before_it_is_recorded_or_compared) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream());
  Store store(folder.path(), test_support::recording_with(recorder));
  // Each normaliser gets the previous one's result: "pid 4242 in /home/someone/x" becomes "pid
  // 4242 in ~/x", then "pid N in ~/x", and the last adds its line after the whole text.
  store.replace("/home/someone", "~").replace_pattern("pid [0-9]+", "pid N").normalise([](std::string_view value) {
    return std::string(value) + "(checked)\n";
  });
  store.check("log.stdout", "pid 4242 in /home/someone/x\npid 7 /home/someone\n");
  RUNNER_EXPECT_EQ(read_file(folder / "log.stdout").value_or(std::string()), "pid N in ~/x\npid N ~\n(checked)\n");
  // Another machine, another pid: the same golden file agrees.
  const Store comparing = Store(folder.path(), RecordMode::comparing())
                              .replace("/home/someone", "~")
                              .replace_pattern("pid [0-9]+", "pid N")
                              .normalise([](std::string_view value) { return std::string(value) + "(checked)\n"; });
  // The golden file is not normalised again on reading. Were it, the last normaliser would add a
  // second "(checked)" line and the two texts would differ.
  RUNNER_EXPECT_EQ(
      failure_of([&] { comparing.check("log.stdout", "pid 99 in /home/someone/x\npid 1 /home/someone\n"); }), "");
}

RUNNER_CASE(golden_store_sandbox_and_temporary_folder_normalisers_give_stable_text) {
  Scratch folder;
  Sandbox sandbox;
  Store store(folder.path(), RecordMode::comparing());
  // The sandbox comes first: where it lies below the temporary folder, replacing that folder first
  // would break up the sandbox's path and leave no <sandbox>.
  store.normalise_sandbox(sandbox).normalise_temp_dir();
  const std::string temp = system_temp_dir(Environment::process()).native();
  RUNNER_EXPECT_EQ(store.normalised("cd " + sandbox.path().native() + "/sub; ls " + temp + "/other"),
                   "cd <sandbox>/sub; ls <tmp>/other");
}

// A program asked for its working folder sees the sandbox as the system
// resolves it, not as TMPDIR spells it.
RUNNER_CASE(golden_store_sandbox_normaliser_also_replaces_the_folder_as_the_system_resolves_it) {
  Scratch scratch;
  RUNNER_CHECK_EQ(mkdir((scratch / "real").c_str(), 0700), 0);
  RUNNER_CHECK_EQ(symlink("real", (scratch / "link").c_str()), 0);
  const std::string resolved_parent = std::filesystem::canonical(scratch / "real").native();
  // Two spellings of one parent: through the symbolic link, and with a doubled and a trailing
  // slash. Either differs as text from the resolved path, yet both forms must become <sandbox>.
  for (const std::string& parent : {(scratch / "link").native(), scratch.path().native() + "//real/"}) {
    auto trace = runner::note(parent);
    Result<Sandbox, OsError> made = Sandbox::make_in(parent);
    RUNNER_CHECK(made.ok());
    const Sandbox& sandbox = *made;
    const std::string resolved = resolved_parent + "/" + sandbox.path().filename().native();
    const Store store = Store(scratch.path(), RecordMode::comparing()).normalise_sandbox(sandbox);
    RUNNER_EXPECT_EQ(store.normalised("cwd " + resolved + "/out; made " + sandbox.path().native() + "/in"),
                     "cwd <sandbox>/out; made <sandbox>/in");
  }
}

RUNNER_CASE(golden_store_a_name_that_leaves_the_store_is_refused_and_nothing_outside_is_read_or_written) {
  Scratch scratch;
  RUNNER_CHECK_EQ(mkdir((scratch / "store").c_str(), 0700), 0);
  RUNNER_CHECK_EQ(write_file(scratch / "secret", "kept\n"), 0);
  const std::string absolute = (scratch / "secret").native();
  Notes notes;
  const Recorder recorder(notes.stream());
  // The file lies one level above the store. "kept\n" equals its content, so a comparison that did
  // reach it would pass instead of failing with the refusal; "changed\n" would overwrite it in
  // record mode.
  for (const RecordMode& mode : {RecordMode::comparing(), test_support::recording_with(recorder)}) {
    const Store store(scratch / "store", mode);
    // An absolute path, a leading .., a .. further in, and no name. stays_inside looks at the
    // components as written, so sub/../../secret is refused whether or not sub/ exists.
    for (const std::string& name :
         {absolute, std::string("../secret"), std::string("sub/../../secret"), std::string("")}) {
      RUNNER_EXPECT_EQ(failure_of([&] { store.check(name, "kept\n"); }),
                       "golden file name \"" + name +
                           "\" is refused: a name must be relative to the store's folder and have no .. component",
                       name);
      RUNNER_EXPECT_EQ(failure_of([&] { store.check(name, "changed\n"); }).substr(0, 16), "golden file name", name);
    }
  }
  RUNNER_EXPECT_EQ(read_file(scratch / "secret").value_or(std::string()), "kept\n");
  // A name with .. inside a component, or a sub-folder, stays inside.
  const Store store(scratch / "store", test_support::recording_with(recorder));
  store.check("a..b.stdout", "x");
  RUNNER_EXPECT_EQ(read_file(scratch / "store" / "a..b.stdout").value_or(std::string()), "x");
}

}  // namespace
}  // namespace runner::golden
