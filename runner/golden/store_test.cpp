#include <gtest/gtest.h>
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

namespace runner::golden {
namespace {

using test_support::failure_of;
using test_support::Notes;
using test_support::Scratch;

const std::string kAccept = "to accept the value, run: GOLDEN_RECORD=1 ";

struct MismatchRow {
  const char* label;
  const char* golden;  // nullptr: no golden file
  std::string golden_bytes;
  std::string value;
  std::string middle;  // what stands between the file's line and the accept line
};

TEST(GoldenStore, MismatchNamesTheFileShowsTheDifferenceAndEndsWithTheAcceptCommand) {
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
    SCOPED_TRACE(row.label);
    Scratch folder;
    const std::string name = row.golden ? row.golden : "absent.stdout";
    if (row.golden) {
      ASSERT_EQ(write_file(folder / name, row.golden_bytes), 0);
    }
    const Store store(folder.path(), RecordMode{});
    const std::string message = failure_of([&] { store.check(name, row.value); });
    EXPECT_EQ(message, "golden file " + (folder / name).native() + row.middle + kAccept +
                           shell_line(own_command_line()));
  }
}

TEST(GoldenStore, AgreeingValuePassesAndNothingIsWritten) {
  Scratch folder;
  ASSERT_EQ(write_file(folder / "same.stdout", "same\n"), 0);
  EXPECT_EQ(failure_of([&] { Store(folder.path(), RecordMode{}).check("same.stdout", "same\n"); }), "");
}

TEST(GoldenStore, ModeErrorFailsEveryCheckWithoutTouchingTheFile) {
  Scratch folder;
  const Store store(folder.path(), RecordMode{nullptr, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'x'"});
  EXPECT_EQ(failure_of([&] { store.check("new.stdout", "v"); }),
            "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'x'");
  EXPECT_FALSE(std::filesystem::exists(folder / "new.stdout"));
}

TEST(GoldenStore, RecordModeCreatesAndRewritesOnlyWhatDisagreesAndNamesEachChange) {
  Scratch folder;
  ASSERT_EQ(write_file(folder / "kept.stdout", "kept\n"), 0);
  ASSERT_EQ(write_file(folder / "changed.stdout", "old\n"), 0);
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(folder / "kept.stdout", long_ago);
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store store(folder.path(), RecordMode{&recorder, ""});
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"kept.stdout", "kept\n"}, {"changed.stdout", "new\n"}, {"created.stdout", "fresh"}}) {
    EXPECT_EQ(failure_of([&] { store.check(name, value); }), "") << name;
    EXPECT_EQ(read_file(folder / name).bytes, value) << name;
  }
  EXPECT_EQ(std::filesystem::last_write_time(folder / "kept.stdout"), long_ago);
  EXPECT_EQ(notes.text(), "recorded " + (folder / "changed.stdout").native() + "\nrecorded " +
                              (folder / "created.stdout").native() + "\n");
}

TEST(GoldenStore, RecordingFailureFailsTheCheckWithTheFileAndTheError) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store store(folder / "no such folder", RecordMode{&recorder, ""});
  EXPECT_EQ(failure_of([&] { store.check("x.stdout", "v"); }),
            "golden file " + (folder / "no such folder" / "x.stdout").native() +
                " cannot be written: os error 2 (NotFound): No such file or directory");
}

TEST(GoldenStore, RecordingMakesTheFoldersTheGoldenFileNeeds) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream(), Recorder::MissingFolders::make);
  const Store store(folder / "new" / "golden", RecordMode{&recorder, ""});
  EXPECT_EQ(failure_of([&] { store.check("sub/x.stdout", "v\n"); }), "");
  EXPECT_EQ(read_file(folder / "new/golden/sub/x.stdout").bytes, "v\n");
}

// A store whose mode keeps pending values, as the library's own modes do.
struct PendingFixture {
  const std::filesystem::path& path() const { return folder.path(); }
  std::string pending_of(const std::string& name) const { return read_file(folder / (name + ".pending")).bytes; }
  bool has_pending(const std::string& name) const { return std::filesystem::exists(folder / (name + ".pending")); }

  Scratch folder;
  PendingFiles pending{{}};
  References references;
};

TEST(GoldenStore, AValueThatDiffersOrIsNewIsSavedForReviewAndTheMessageSaysWhere) {
  PendingFixture fixture;
  ASSERT_EQ(write_file(fixture.folder / "greet.stdout", "hello\n"), 0);
  Store store(fixture.path(), RecordMode{nullptr, "", &fixture.pending, &fixture.references});
  store.replace("1234", "<pid>");
  const std::string accept = kAccept + shell_line(own_command_line());
  EXPECT_EQ(failure_of([&] { store.check("greet.stdout", "hello 1234\n"); }),
            "golden file " + (fixture.folder / "greet.stdout").native() +
                " differs from the value (- golden file, + value)\n@@ -1,1 +1,1 @@\n-hello\n+hello <pid>\n"
                "the value is saved for review in " + (fixture.folder / "greet.stdout.pending").native() +
                "; review it with: golden-review\n" + accept);
  EXPECT_EQ(fixture.pending_of("greet.stdout"), "hello <pid>\n");
  EXPECT_EQ(failure_of([&] { store.check("new.stdout", "fresh\n"); }),
            "golden file " + (fixture.folder / "new.stdout").native() +
                " is missing; the value it would hold:\n@@ -0,0 +1,1 @@\n+fresh\n"
                "the value is saved for review in " + (fixture.folder / "new.stdout.pending").native() +
                "; review it with: golden-review\n" + accept);
  EXPECT_EQ(fixture.pending_of("new.stdout"), "fresh\n");
  EXPECT_FALSE(std::filesystem::exists(fixture.folder / "new.stdout"));
}

TEST(GoldenStore, AValueThatAgreesOrIsRecordedRemovesItsPendingFileAndNoOther) {
  PendingFixture fixture;
  ASSERT_EQ(write_file(fixture.folder / "same.stdout", "same\n"), 0);
  for (const char* name : {"same.stdout", "other.stdout", "recorded.stdout"}) {
    ASSERT_EQ(write_file(fixture.folder / (std::string(name) + ".pending"), "old"), 0);
  }
  const Store comparing(fixture.path(), RecordMode{nullptr, "", &fixture.pending, &fixture.references});
  EXPECT_EQ(failure_of([&] { comparing.check("same.stdout", "same\n"); }), "");
  EXPECT_FALSE(fixture.has_pending("same.stdout"));
  EXPECT_TRUE(fixture.has_pending("other.stdout"));
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store recording(fixture.path(), RecordMode{&recorder, "", &fixture.pending});
  EXPECT_EQ(failure_of([&] { recording.check("recorded.stdout", "new\n"); }), "");
  EXPECT_FALSE(fixture.has_pending("recorded.stdout"));
  EXPECT_TRUE(fixture.has_pending("other.stdout"));
}

TEST(GoldenStore, AModeWithoutPendingFilesWritesAndRemovesNone) {
  Scratch folder;
  ASSERT_EQ(write_file(folder / "kept.stdout.pending", "old"), 0);
  ASSERT_EQ(write_file(folder / "kept.stdout", "v"), 0);
  const Store store(folder.path(), RecordMode{});
  EXPECT_NE(failure_of([&] { store.check("differs.stdout", "v"); }), "");
  store.check("kept.stdout", "v");
  EXPECT_FALSE(std::filesystem::exists(folder / "differs.stdout.pending"));
  EXPECT_TRUE(std::filesystem::exists(folder / "kept.stdout.pending"));
}

TEST(GoldenStore, AnOutcomeNamesEveryMissingFileWithItsValueInOneFailure) {
  PendingFixture fixture;
  ASSERT_EQ(write_file(fixture.folder / "run.stdout", "out\n"), 0);
  const Store store(fixture.path(), RecordMode{nullptr, "", &fixture.pending, &fixture.references});
  const std::string message = failure_of([&] { store.check_outcome("run", Outcome{2, "out\n", "oops\n"}); });
  const auto missing = [&](const std::string& name, const std::string& value) {
    return "golden file " + (fixture.folder / name).native() + " is missing; the value it would hold:\n" +
           "@@ -0,0 +1,1 @@\n+" + value + "\nthe value is saved for review in " +
           (fixture.folder / (name + ".pending")).native() + "; review it with: golden-review\n";
  };
  EXPECT_EQ(message, missing("run.exitcode", "2") + missing("run.stderr", "oops") + kAccept +
                         shell_line(own_command_line()));
  EXPECT_EQ(fixture.pending_of("run.exitcode"), "2\n");
  EXPECT_EQ(fixture.pending_of("run.stderr"), "oops\n");
}

TEST(GoldenStore, AConcurrentReaderSeesTheOldFileOrTheNewNeverAPart) {
  Scratch folder;
  const std::string small(1000, 'a');
  const std::string large(200000, 'b');
  ASSERT_EQ(write_file(folder / "big.stdout", small), 0);
  Notes notes;
  const Recorder recorder(notes.stream());
  const Store store(folder.path(), RecordMode{&recorder, ""});
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const FileRead read = read_file(folder / "big.stdout");
      if (read.error == 0 && read.bytes != small && read.bytes != large) ++torn;
    }
  });
  for (int i = 0; i < 100; ++i) store.check("big.stdout", i % 2 == 0 ? large : small);
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

TEST(GoldenStore, OutcomeChecksTheNamedStreamsInOrder) {
  Scratch folder;
  ASSERT_EQ(write_file(folder / "run.exitcode", "3\n"), 0);
  ASSERT_EQ(write_file(folder / "run.stdout", "out\n"), 0);
  ASSERT_EQ(write_file(folder / "run.stderr", "err\n"), 0);
  ASSERT_EQ(write_file(folder / "killed.exitcode", "signal 9\n"), 0);
  const Store store(folder.path(), RecordMode{});
  const Outcome outcome{3, "out\n", "err\n"};
  EXPECT_EQ(failure_of([&] { store.check_outcome("run", outcome); }), "");
  EXPECT_EQ(failure_of([&] { store.check_outcome("killed", Outcome{-1, "", "", 9}, kExitCode); }), "");
  // Only the streams named are read: no .stdout file is needed here.
  EXPECT_EQ(failure_of([&] { store.check_outcome("killed", Outcome{-1, "", "", 9}, kExitCode | kStderr); }),
            "golden file " + (folder / "killed.stderr").native() +
                " is missing; the value it would hold:\n(no bytes)\n" + kAccept + shell_line(own_command_line()));
  const std::string wrong_code = failure_of([&] { store.check_outcome("run", Outcome{4, "other\n", ""}); });
  EXPECT_EQ(wrong_code.rfind("golden file " + (folder / "run.exitcode").native() + " differs", 0), 0u) << wrong_code;
  // Every part that fails is in the one message, the accept command once.
  for (const char* part : {"run.stdout", "run.stderr"}) {
    EXPECT_NE(wrong_code.find("golden file " + (folder / part).native() + " differs"), std::string::npos) << part;
  }
  EXPECT_EQ(wrong_code.find(kAccept), wrong_code.rfind(kAccept));
}

TEST(GoldenStore, AStreamThatCouldNotBeReadIsNeitherComparedNorRecorded) {
  Scratch folder;
  ASSERT_EQ(write_file(folder / "run.stdout", ""), 0);
  Notes notes;
  const Recorder recorder(notes.stream());
  Outcome outcome{0, "", "", 0};
  outcome.stdout_error = ENOMEM;
  const std::string refusal = "golden file " + (folder / "run.stdout").native() +
                              " is not checked: the standard output could not be read: os error 12 (OutOfMemory): "
                              "Cannot allocate memory";
  EXPECT_EQ(failure_of([&] { Store(folder.path(), RecordMode{}).check_outcome("run", outcome, kStdout); }), refusal);
  ASSERT_EQ(std::filesystem::remove(folder / "run.stdout"), true);
  EXPECT_EQ(failure_of([&] { Store(folder.path(), RecordMode{&recorder}).check_outcome("run", outcome); }), refusal);
  EXPECT_FALSE(std::filesystem::exists(folder / "run.stdout"));
  EXPECT_EQ(notes.text(), "recorded " + (folder / "run.exitcode").native() + "\n");
}

TEST(GoldenStore, NormalisersRewriteTheValueInTheOrderAddedBeforeItIsRecordedOrCompared) {
  Scratch folder;
  Notes notes;
  const Recorder recorder(notes.stream());
  Store store(folder.path(), RecordMode{&recorder, ""});
  store.replace("/home/someone", "~")
      .replace_pattern("pid [0-9]+", "pid N")
      .normalise([](std::string_view value) { return std::string(value) + "(checked)\n"; });
  store.check("log.stdout", "pid 4242 in /home/someone/x\npid 7 /home/someone\n");
  EXPECT_EQ(read_file(folder / "log.stdout").bytes, "pid N in ~/x\npid N ~\n(checked)\n");
  // Another machine, another pid: the same golden file agrees.
  const Store comparing = Store(folder.path(), RecordMode{})
                              .replace("/home/someone", "~")
                              .replace_pattern("pid [0-9]+", "pid N")
                              .normalise([](std::string_view value) { return std::string(value) + "(checked)\n"; });
  EXPECT_EQ(failure_of([&] { comparing.check("log.stdout", "pid 99 in /home/someone/x\npid 1 /home/someone\n"); }),
            "");
}

TEST(GoldenStore, SandboxAndTemporaryFolderNormalisersGiveStableText) {
  Scratch folder;
  Sandbox sandbox;
  Store store(folder.path(), RecordMode{});
  store.normalise_sandbox(sandbox).normalise_temp_dir();
  const std::string temp = system_temp_dir(Environment::process()).native();
  EXPECT_EQ(store.normalised("cd " + sandbox.path().native() + "/sub; ls " + temp + "/other"),
            "cd <sandbox>/sub; ls <tmp>/other");
}

// A program asked for its working folder sees the sandbox as the system
// resolves it, not as TMPDIR spells it.
TEST(GoldenStore, SandboxNormaliserAlsoReplacesTheFolderAsTheSystemResolvesIt) {
  Scratch scratch;
  ASSERT_EQ(mkdir((scratch / "real").c_str(), 0700), 0);
  ASSERT_EQ(symlink("real", (scratch / "link").c_str()), 0);
  const std::string resolved_parent = std::filesystem::canonical(scratch / "real").native();
  for (const std::string& parent : {(scratch / "link").native(), scratch.path().native() + "//real/"}) {
    SCOPED_TRACE(parent);
    Sandbox sandbox{std::unique_ptr<Sandbox::State>()};
    ASSERT_EQ(make_sandbox(parent, sandbox), 0);
    const std::string resolved = resolved_parent + "/" + sandbox.path().filename().native();
    const Store store = Store(scratch.path(), RecordMode{}).normalise_sandbox(sandbox);
    EXPECT_EQ(store.normalised("cwd " + resolved + "/out; made " + sandbox.path().native() + "/in"),
              "cwd <sandbox>/out; made <sandbox>/in");
  }
}

TEST(GoldenStore, ANameThatLeavesTheStoreIsRefusedAndNothingOutsideIsReadOrWritten) {
  Scratch scratch;
  ASSERT_EQ(mkdir((scratch / "store").c_str(), 0700), 0);
  ASSERT_EQ(write_file(scratch / "secret", "kept\n"), 0);
  const std::string absolute = (scratch / "secret").native();
  Notes notes;
  const Recorder recorder(notes.stream());
  for (const RecordMode& mode : {RecordMode{}, RecordMode{&recorder, ""}}) {
    const Store store(scratch / "store", mode);
    for (const std::string& name : {absolute, std::string("../secret"), std::string("sub/../../secret"),
                                   std::string("")}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(failure_of([&] { store.check(name, "kept\n"); }),
                "golden file name \"" + name +
                    "\" is refused: a name must be relative to the store's folder and have no .. component");
      EXPECT_EQ(failure_of([&] { store.check(name, "changed\n"); }).substr(0, 16), "golden file name");
    }
  }
  EXPECT_EQ(read_file(scratch / "secret").bytes, "kept\n");
  // A name with .. inside a component, or a sub-folder, stays inside.
  const Store store(scratch / "store", RecordMode{&recorder, ""});
  store.check("a..b.stdout", "x");
  EXPECT_EQ(read_file(scratch / "store" / "a..b.stdout").bytes, "x");
}

}  // namespace
}  // namespace runner::golden
