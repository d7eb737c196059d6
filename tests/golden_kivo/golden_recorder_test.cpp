/*
 * Checks the choice of mode from GOLDEN_RECORD and what recording does to files and streams. A
 * recording must replace the file as a whole, keep its mode and the links that lead to it, leave
 * nothing behind when it fails, and write its note past a running capture. Some cases change state
 * of the whole process, namely the file size limit, a signal handler and descriptor 2, and put it
 * back before they compare results.
 */
#include "tests/golden_kivo/golden_recorder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "runner/streams/capture.hpp"
#include "tests/golden_kivo/test_support.hpp"

namespace golden {
namespace {

TEST(GoldenRecorder, GoldenRecordIsOneToRecordZeroOrUnsetToCompareAndNothingElse) {
  struct Row {
    std::optional<std::string> value;
    bool records;
    std::string error;
  };
  const std::vector<Row> rows = {
      {std::nullopt, false, ""},
      {"0", false, ""},
      {"1", true, ""},
      {"", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not ''"},
      {"yes", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'yes'"},
      {"true", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'true'"},
      {" 1", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not ' 1'"},
      {"1\n", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not '1\n'"},
      {"\xFF", false, "GOLDEN_RECORD must be 1 (record) or 0 (compare), not '\xEF\xBF\xBD'"},
  };
  for (const Row& row : rows) {
    runner::MapEnvironment environment;
    if (row.value) environment.set("GOLDEN_RECORD", *row.value);
    const GoldenMode mode = golden_mode(environment);
    // Having no recorder means comparing or an error; the message compared next tells which.
    EXPECT_EQ(mode.recorder != nullptr, row.records) << '"' << row.value.value_or("unset") << '"';
    EXPECT_EQ(mode.error, row.error);
  }
}

// A golden file as a recording finds it: absent, a file with its own mode,
// or reached through a symbolic link (relative, or through a second link).
struct Before {
  const char* name;
  bool exists;
  // Zero in the row without a file, where the mode is not compared.
  mode_t mode;
  std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
};

// Each row is recorded through the name "golden", which is the file itself or the first link on
// the way to it. The new contents must arrive in the file at the end of the links.
TEST(GoldenRecorder, ReplacesTheFileInOneStepKeepingModeAndLinks) {
  const Before rows[] = {
      {"no file yet", false, 0, {}},
      {"a file of mode 0640", true, 0640, {}},
      {"a link to a file of mode 0604", true, 0604, {{"golden", "real/target"}}},
      {"a link to a link", true, 0600, {{"golden", "hop"}, {"hop", "real/target"}}},
  };
  for (const Before& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::ScratchDir dir;
    const std::filesystem::path real = dir.subdir("real");
    // The file that must hold the new contents: "golden" itself, or real/target when links lead
    // there.
    const std::filesystem::path target = row.links.empty() ? dir.path() / "golden" : real / "target";
    for (const auto& [name, points_to] : row.links) std::filesystem::create_symlink(points_to, dir.path() / name);
    int old_reader = -1;
    if (row.exists) {
      ASSERT_EQ(write_file(target, "old\n"), 0);
      ASSERT_EQ(::chmod(target.c_str(), row.mode), 0);
      // A comparing run that opened the file before keeps reading it whole.
      old_reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(old_reader, 0);
    }
    // Listed after the old file is in place, so any extra name found later comes from the
    // recording.
    const std::vector<std::string> folder_before = test_support::entries_of(target.parent_path());

    test_support::NotesFile notes;
    ASSERT_EQ(GoldenRecorder(notes.stream()).record(dir.path() / "golden", "new contents\n"), 0);

    EXPECT_EQ(test_support::read_bytes(target), "new contents\n");
    // Putting the new file in place of the link, instead of its target, would leave a plain file
    // under this name.
    for (const auto& [name, points_to] : row.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / name)) << name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    if (row.exists) {
      // The mask drops the file type and keeps the permission bits, together with set-user-ID,
      // set-group-ID and sticky.
      EXPECT_EQ(info.st_mode & 07777, row.mode);
      char old[16] = {};
      // The descriptor opened earlier still gives the old four bytes, which shows that a new file
      // took the name and the old one was not overwritten.
      EXPECT_EQ(::pread(old_reader, old, sizeof old, 0), 4);
      EXPECT_STREQ(old, "old\n");
      ::close(old_reader);
    }
    // Directory order is not fixed, so both lists are sorted before they are compared.
    std::vector<std::string> folder_after = test_support::entries_of(target.parent_path());
    std::vector<std::string> expected = folder_before;
    if (!row.exists) expected.push_back(target.filename());
    std::sort(folder_after.begin(), folder_after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_after, expected) << "no temporary file is left";
  }
}

// Lowers the largest size of a file this process may write while it lives;
// a write past it fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process; ignoring it lets the failing write return an error that
  // the code under test can handle.
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without special rights.
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Comes after the limit is restored, so a large write never meets the default handler while
    // the low limit holds.
    std::signal(SIGXFSZ, old_handler_);
  }
  // A copy would restore the limit and the handler a second time, perhaps while another lowering
  // is in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

TEST(GoldenRecorder, AFailedRecordingLeavesTheOldFileWholeAndNoTemporaryFile) {
  test_support::ScratchDir dir;
  const std::filesystem::path golden = dir.path() / "list_empty.stdout";
  ASSERT_EQ(write_file(golden, "the old golden output\n"), 0);
  test_support::NotesFile notes;
  const GoldenRecorder recorder(notes.stream());
  int error = 0;
  {
    // Like a disk that fills up half-way through the new contents.
    FileSizeLimit limit(8);
    // The new contents are 44 bytes long, so a write can take eight of them at most before the
    // limit stops it.
    error = recorder.record(golden, "the new golden output, longer than the room\n");
  }
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(test_support::read_bytes(golden), "the old golden output\n");
  EXPECT_EQ(test_support::entries_of(dir.path()), std::vector<std::string>{"list_empty.stdout"});
  EXPECT_EQ(notes.contents(), "");
}

// Descriptor 2 is pointed at a file for a while, so what reaches the process's standard error can
// be told from what the capture collects.
TEST(GoldenRecorder, NotesReachStandardErrorPastTheCaseCapture) {
  // A recording case runs with its output captured: its notes must still
  // reach the process's standard error, and only there. As in a run, the
  // capture is in place before the case asks for its recorder.
  runner::install_output_capture();
  test_support::ScratchDir dir;
  const std::filesystem::path golden = dir.path() / "stop_all.exitcode";
  const std::filesystem::path stderr_file = dir.path() / "stderr";
  runner::MapEnvironment recording;
  recording.set("GOLDEN_RECORD", "1");
  const GoldenRecorder* recorder = golden_mode(recording).recorder;
  ASSERT_NE(recorder, nullptr);

  // Sends out text buffered earlier, so that it does not end up in the file.
  std::fflush(stderr);
  // Keeps the real standard error reachable, to be put back after the recording.
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(saved, 0);
  ASSERT_GE(file, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  runner::CaptureBuffer captured;
  int error = 0;
  {
    // Within this block the case's own line goes to the buffer, while the recorder's note must go
    // to descriptor 2 and so into the file.
    runner::ScopedCapture capture(captured);
    std::cerr << "the case's own line\n";
    error = recorder->record(golden, "42\n");
  }
  // Flushes while descriptor 2 still leads to the file, before the real standard error returns.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);

  EXPECT_EQ(error, 0);
  EXPECT_EQ(test_support::read_bytes(golden), "42\n");
  // Exact equality also shows that the case's own line did not leak out.
  EXPECT_EQ(test_support::read_bytes(stderr_file), "recorded " + golden.native() + "\n");
  EXPECT_EQ(captured.contents(), "the case's own line\n");
}

}  // namespace
}  // namespace golden
