#include "tests/golden_kivo/golden_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/golden_kivo/failure_messages.hpp"
#include "tests/golden_kivo/paths.hpp"
#include "tests/golden_kivo/test_support.hpp"

namespace golden {
namespace {

using test_support::ending_of;
using test_support::ScratchDir;

// A context whose golden files are in `dir`; the checks record into them when
// `recorder` is given.
CaseContext context_over(const std::filesystem::path& dir, const GoldenRecorder* recorder = nullptr) {
  CaseContext context;
  context.golden_dir = dir;
  context.recorder = recorder;
  return context;
}

// A golden exit-code file's contents and what reading it gives: a value, or
// the exact failure message at 64:29 (reading) or 65:28 (parsing).
struct ExitCodeFile {
  const char* label;
  std::string contents;
  std::optional<std::int32_t> value;
  std::string message;
};

class GoldenExitCodeFile : public ::testing::TestWithParam<ExitCodeFile> {};

TEST_P(GoldenExitCodeFile, ReadsValueOrFailsWithExactMessage) {
  ScratchDir dir;
  ASSERT_EQ(write_file(dir.path() / "setup.exitcode", GetParam().contents), 0);
  std::int32_t value = 0;
  test_support::Ending ending = ending_of([&] { value = read_golden_exit_code("setup", dir.path()); });
  if (GetParam().value) {
    ASSERT_FALSE(ending.failed) << ending.message;
    EXPECT_EQ(value, *GetParam().value);
    return;
  }
  ASSERT_TRUE(ending.failed);
  EXPECT_EQ(ending.message, GetParam().message);
  EXPECT_EQ(ending.file, "tests\\golden_kivo");
  EXPECT_EQ(ending.line, 65u);
  EXPECT_EQ(ending.column, 28u);
}

const std::string kEmpty = "unexpected error: integer parse error (Empty)";
const std::string kInvalid = "unexpected error: integer parse error (InvalidDigit)";

INSTANTIATE_TEST_SUITE_P(
    Contents, GoldenExitCodeFile,
    ::testing::Values(
        ExitCodeFile{"zero", "0", 0, ""}, ExitCodeFile{"zero_lf", "0\n", 0, ""},
        ExitCodeFile{"blanks_crlf", "  0  \r\n", 0, ""}, ExitCodeFile{"plus_zero", "+0", 0, ""},
        ExitCodeFile{"minus_zero", "-0", 0, ""}, ExitCodeFile{"leading_blank_lines", "\n\n\t7\n", 7, ""},
        ExitCodeFile{"vertical_tab_form_feed", "\v\f42\f\v", 42, ""},
        ExitCodeFile{"leading_zeros", "0002", 2, ""}, ExitCodeFile{"max", "2147483647", 2147483647, ""},
        ExitCodeFile{"min", "-2147483648", -2147483647 - 1, ""},
        // U+3000, U+00A0, U+0085, U+2029 and U+1680 are white space.
        ExitCodeFile{"unicode_white_space", "\xE3\x80\x80\xC2\xA0" "5\xC2\x85\xE2\x80\xA9\xE1\x9A\x80", 5, ""},
        ExitCodeFile{"empty", "", std::nullopt, kEmpty},
        ExitCodeFile{"only_white_space", " \t\r\n\xE2\x80\x83", std::nullopt, kEmpty},
        ExitCodeFile{"hex", "0x0", std::nullopt, kInvalid},
        ExitCodeFile{"inner_blank", "1 2", std::nullopt, kInvalid},
        ExitCodeFile{"lone_minus", "-", std::nullopt, kInvalid},
        ExitCodeFile{"lone_plus", "+\n", std::nullopt, kInvalid},
        ExitCodeFile{"two_signs", "+-1", std::nullopt, kInvalid},
        ExitCodeFile{"byte_order_mark", "\xEF\xBB\xBF" "0", std::nullopt, kInvalid},
        // U+200B (zero width space) is not white space.
        ExitCodeFile{"zero_width_space", "\xE2\x80\x8B" "0", std::nullopt, kInvalid},
        ExitCodeFile{"overflowing_then_letter", "99999999999x", std::nullopt, kInvalid},
        ExitCodeFile{"pos_overflow", "2147483648", std::nullopt, "unexpected error: integer parse error (PosOverflow)"},
        ExitCodeFile{"neg_overflow", "-2147483649\n", std::nullopt,
                     "unexpected error: integer parse error (NegOverflow)"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GoldenFileReading, UnreadableFilesFailAtTheReadingPosition) {
  ScratchDir dir;
  const std::string shown = dir.path().native();
  ASSERT_EQ(write_file(dir.path() / "bad.exitcode", "\xFF" "0"), 0);
  std::filesystem::create_directory(dir.path() / "folder.exitcode");
  std::filesystem::create_directory(dir.path() / "folder.stdout");

  struct Row {
    std::function<void()> read;
    std::string message;
    std::uint32_t line, column;
  };
  const std::vector<Row> rows = {
      {[&] { read_golden_exit_code("missing", dir.path()); },
       "Failed to read " + shown + "/missing.exitcode: os error 2 (NotFound): No such file or directory", 64, 29},
      {[&] { read_golden_exit_code("bad", dir.path()); },
       "Failed to read " + shown + "/bad.exitcode: stream did not contain valid UTF-8", 64, 29},
      {[&] { read_golden_exit_code("folder", dir.path()); },
       "Failed to read " + shown + "/folder.exitcode: os error 21 (IsADirectory): Is a directory", 64, 29},
      {[&] { read_golden_stdout("missing", dir.path()); },
       "Failed to read " + shown + "/missing.stdout: os error 2 (NotFound): No such file or directory", 72, 29},
      {[&] { read_golden_stdout("folder", dir.path()); },
       "Failed to read " + shown + "/folder.stdout: os error 21 (IsADirectory): Is a directory", 72, 29},
  };
  for (const Row& row : rows) {
    test_support::Ending ending = ending_of(row.read);
    ASSERT_TRUE(ending.failed) << row.message;
    EXPECT_EQ(ending.message, row.message);
    EXPECT_EQ(ending.file, "tests\\golden_kivo");
    EXPECT_EQ(ending.line, row.line) << row.message;
    EXPECT_EQ(ending.column, row.column) << row.message;
  }
}

TEST(GoldenFileReading, GoldenPathJoinsRootAndFixedRelativeDirectory) {
  EXPECT_EQ(golden_dir().native(), std::string(GOLDEN_PROJECT_ROOT) + "/tests/golden/kivo");
  test_support::Ending ending = ending_of([] { read_golden_stdout("no_such_case", golden_dir()); });
  EXPECT_EQ(ending.message, "Failed to read " GOLDEN_PROJECT_ROOT
                            "/tests/golden/kivo/no_such_case.stdout: os error 2 (NotFound): No such file or directory");
}

TEST(GoldenFileReading, StdoutIsReadAsRawBytes) {
  ScratchDir dir;
  const std::string bytes("a\r\n\0\xFF\n", 6);
  ASSERT_EQ(write_file(dir.path() / "raw.stdout", bytes), 0);
  EXPECT_EQ(read_golden_stdout("raw", dir.path()), bytes);
}

TEST(GoldenChecks, ExitCodeMismatchNamesCaseAndBothValues) {
  ScratchDir dir;
  ASSERT_EQ(write_file(dir.path() / "stop_all.exitcode", "1\n"), 0);
  test_support::Ending ending = ending_of([&] { check_exit_code("stop_all", ToolOutcome{0, "", ""}, at(293, 5), context_over(dir.path())); });
  ASSERT_TRUE(ending.failed);
  EXPECT_EQ(ending.message,
            "assertion `left == right` failed: exit code mismatch for stop_all\n  left: 0\n right: 1");
  EXPECT_EQ(ending.line, 293u);
  EXPECT_EQ(ending.column, 5u);
  EXPECT_FALSE(ending_of([&] { check_exit_code("stop_all", ToolOutcome{1, "", ""}, at(293, 5), context_over(dir.path())); }).failed);
}

TEST(GoldenChecks, StdoutMustMatchByteForByte) {
  ScratchDir dir;
  ASSERT_EQ(write_file(dir.path() / "list_empty.stdout", "\n"), 0);
  struct Row {
    std::string tool_stdout;
    std::string message;  // empty when it matches
  };
  const std::vector<Row> rows = {
      {"", "assertion `left == right` failed\n  left: []\n right: [10]"},
      {"\r\n", "assertion `left == right` failed\n  left: [13, 10]\n right: [10]"},
      {"\n\n", "assertion `left == right` failed\n  left: [10, 10]\n right: [10]"},
      {"No\n", "assertion `left == right` failed\n  left: [78, 111, 10]\n right: [10]"},
      {"\xC3\n", "assertion `left == right` failed\n  left: [195, 10]\n right: [10]"},
      {"\n", ""},
  };
  for (const Row& row : rows) {
    test_support::Ending ending =
        ending_of([&] { check_stdout("list_empty", ToolOutcome{0, row.tool_stdout, ""}, at(95, 5), context_over(dir.path())); });
    EXPECT_EQ(ending.message, row.message);
    EXPECT_EQ(ending.failed, !row.message.empty());
    if (ending.failed) {
      EXPECT_EQ(ending.line, 95u);
    }
  }
}

TEST(GoldenChecks, RecordModeRewritesOnlyGoldenFilesThatDisagree) {
  ScratchDir dir;
  struct Row {
    std::string file;
    std::optional<std::string> before;  // nullopt: no such file yet
    ToolOutcome outcome;
    std::string after;
    bool noted;
  };
  const std::vector<Row> rows = {
      {"stop_all.exitcode", "  3 \r\n", {3, "", ""}, "  3 \r\n", false},
      {"stop_all.exitcode", "+3", {3, "", ""}, "+3", false},
      {"stop_all.exitcode", "2\n", {3, "", ""}, "3\n", true},
      {"stop_all.exitcode", "x", {-1, "", ""}, "-1\n", true},
      {"stop_all.exitcode", "\xFF" "0", {0, "", ""}, "0\n", true},
      {"stop_all.exitcode", std::nullopt, {7, "", ""}, "7\n", true},
      {"list_empty.stdout", "No\n", {0, "No\n", ""}, "No\n", false},
      {"list_empty.stdout", "No\n", {0, "No\r\n", ""}, "No\r\n", true},
      {"list_empty.stdout", std::nullopt, {0, "", ""}, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file + " holding " + row.before.value_or("nothing"));
    const std::filesystem::path path = dir.path() / row.file;
    std::filesystem::remove(path);
    if (row.before) {
      ASSERT_EQ(write_file(path, *row.before), 0);
    }
    test_support::NotesFile notes;
    GoldenRecorder recorder(notes.stream());
    const CaseContext context = context_over(dir.path(), &recorder);
    test_support::Ending ending = ending_of([&] {
      if (row.file == "stop_all.exitcode") {
        check_exit_code("stop_all", row.outcome, at(293, 5), context);
      } else {
        check_stdout("list_empty", row.outcome, at(95, 5), context);
      }
    });
    EXPECT_FALSE(ending.failed) << ending.message;
    EXPECT_EQ(test_support::read_bytes(path), row.after);
    EXPECT_EQ(notes.contents(), row.noted ? "recorded " + path.native() + "\n" : "");
  }
}

TEST(GoldenChecks, RecordModeFailsWhenTheGoldenFileCannotBeWritten) {
  ScratchDir dir;
  const std::filesystem::path missing = dir.path() / "missing";
  test_support::NotesFile notes;
  GoldenRecorder recorder(notes.stream());
  test_support::Ending ending =
      ending_of([&] { check_exit_code("stop_all", ToolOutcome{0, "", ""}, at(293, 5), context_over(missing, &recorder)); });
  ASSERT_TRUE(ending.failed);
  EXPECT_EQ(ending.message, "Failed to write " + missing.native() +
                                "/stop_all.exitcode: os error 2 (NotFound): No such file or directory");
  EXPECT_EQ(ending.line, 293u);
  EXPECT_EQ(ending.column, 5u);
  EXPECT_EQ(notes.contents(), "");
}

TEST(GoldenChecks, AnInvalidGoldenModeFailsEachGoldenCheckWithoutReadingOrWriting) {
  ScratchDir dir;
  test_support::write_golden_files(dir.path());
  CaseContext context = context_over(dir.path());
  context.golden_mode_error = "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'yes'";
  const std::vector<std::function<void()>> checks = {
      [&] { check_exit_code("stop_all", ToolOutcome{0, "", ""}, at(293, 5), context); },
      [&] { check_stdout("list_empty", ToolOutcome{0, "", ""}, at(293, 5), context); },
  };
  for (const auto& check : checks) {
    test_support::Ending ending = ending_of(check);
    ASSERT_TRUE(ending.failed) << "a check that agrees with its golden file still fails";
    EXPECT_EQ(ending.message, context.golden_mode_error);
    EXPECT_EQ(ending.line, 293u);
    EXPECT_EQ(ending.column, 5u);
  }
}

TEST(GoldenChecks, StderrIsSearchedAfterDecodingWithReplacement) {
  struct Row {
    std::string tool_stderr;
    std::string message;  // empty when the marker is found
  };
  const std::vector<Row> rows = {
      {"READY:testid\n", ""},
      {"\xFFREADY:testid\xC3", ""},
      {"ready:testid", "setup stderr should contain 'READY:testid', got: ready:testid"},
      {"READY:te\xFFstid\n", "setup stderr should contain 'READY:testid', got: READY:te\xEF\xBF\xBDstid\n"},
      {"", "setup stderr should contain 'READY:testid', got: "},
      // A truncated three-byte sequence is one replacement character; quotes
      // and line breaks are shown as they are.
      {"'a'\n\xE2\x82", "setup stderr should contain 'READY:testid', got: 'a'\n\xEF\xBF\xBD"},
  };
  for (const Row& row : rows) {
    test_support::Ending ending = ending_of(
        [&] { check_stderr_contains("setup", ToolOutcome{0, "", row.tool_stderr}, "READY:testid", "contain", at(202, 5)); });
    EXPECT_EQ(ending.message, row.message);
    EXPECT_EQ(ending.failed, !row.message.empty());
  }
  test_support::Ending mention = ending_of(
      [] { check_stderr_contains("unknown_cmd", ToolOutcome{2, "", "Usage:"}, "foobar", "mention", at(119, 5)); });
  EXPECT_EQ(mention.message, "unknown_cmd stderr should mention 'foobar', got: Usage:");
  EXPECT_EQ(mention.line, 119u);
}

TEST(GoldenChecks, ReadyFileCheckAcceptsAnyEntryAndFollowsLinks) {
  ScratchDir dir;
  SandboxHome home(dir.subdir("home"));
  const std::filesystem::path perch = home.path() / ".claude/kivory/testid";
  std::filesystem::create_directories(perch);
  const std::string message = "assertion failed: home.path().join(\".claude/kivory/testid/ready\").exists()";
  auto check = [&] { return ending_of([&] { check_ready_file(home, at(208, 5)); }); };

  test_support::Ending absent = check();
  EXPECT_EQ(absent.message, message);
  EXPECT_EQ(absent.line, 208u);
  EXPECT_EQ(absent.column, 5u);

  std::filesystem::create_symlink(dir.path() / "target", perch / "ready");
  EXPECT_EQ(check().message, message) << "a dangling link counts as absent";

  ASSERT_EQ(write_file(dir.path() / "target", ""), 0);
  EXPECT_FALSE(check().failed) << "a link to a file counts";

  std::filesystem::remove(perch / "ready");
  std::filesystem::create_directory(perch / "ready");
  EXPECT_FALSE(check().failed) << "a directory counts";
}

}  // namespace
}  // namespace golden
