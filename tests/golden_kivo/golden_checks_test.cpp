/*
 * Checks how golden files are read and how a tool's outcome is compared with them or recorded into
 * them. Each case puts files into its own scratch directory, builds a context over it where the
 * check needs one, and runs the reader or check inside ending_of, which hands back whether the
 * call failed, its message and its position. Messages and positions are compared exactly, so a
 * change of wording in the checks shows up here. A reading failure in compare mode carries a fixed
 * position, while a failed check carries the one passed in through at().
 */
#include "golden_checks.hpp"

#include <functional>
#include <optional>

#include "failure_messages.hpp"
#include "paths.hpp"
#include "test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/table_case.hpp"

namespace golden {
namespace {

using test_support::ending_of;
using test_support::ScratchDir;

// A context whose golden files are in `dir`; the checks record into them,
// naming each file on `notes`, when notes are given.
CaseContext context_over(const std::filesystem::path& dir, std::FILE* notes = nullptr) {
  CaseContext context;
  context.golden_dir = dir;
  // Without notes the context keeps its default mode, which the mismatch cases below rely on to
  // compare.
  if (notes != nullptr) context.golden_mode = runner::golden::RecordMode::recording(notes);
  return context;
}

// A golden exit-code file's contents and what reading it gives: a value, or
// the exact failure message at 64:29 (reading) or 65:28 (parsing).
struct ExitCodeFile {
  std::string contents;
  std::optional<std::int32_t> value;
  // Left empty in rows that hold a value, as the case returns before looking at it.
  std::string message;
};

// Expected when nothing is left once white space is trimmed from both ends, not just for a file of
// no bytes.
const std::string kEmpty = "unexpected error: integer parse error (Empty)";
// Expected when the trimmed text is not digits with at most one sign in front; a sign with no
// digits counts as this, not as empty.
const std::string kInvalid = "unexpected error: integer parse error (InvalidDigit)";

// Each row gives a name, the file's contents, the value and the message. A wrong character wins
// over overflow: "99999999999x" is InvalidDigit although its digits alone are too large. The
// minimum is spelled as a subtraction because 2147483648 does not fit a 32-bit int. Literals are
// split before a digit because a hex escape takes every hex digit that follows, so "\xA0" and "5"
// in one piece would be read as a single escape.
RUNNER_TABLE_CASE(
    golden_exit_code_file_reads_value_or_fails_with_exact_message, ExitCodeFile,
    {{"zero", {"0", 0, ""}},
     {"zero_lf", {"0\n", 0, ""}},
     {"blanks_crlf", {"  0  \r\n", 0, ""}},
     {"plus_zero", {"+0", 0, ""}},
     {"minus_zero", {"-0", 0, ""}},
     {"leading_blank_lines", {"\n\n\t7\n", 7, ""}},
     {"vertical_tab_form_feed", {"\v\f42\f\v", 42, ""}},
     {"leading_zeros", {"0002", 2, ""}},
     {"max", {"2147483647", 2147483647, ""}},
     {"min", {"-2147483648", -2147483647 - 1, ""}},
     // U+3000, U+00A0, U+0085, U+2029 and U+1680 are white space.
     {"unicode_white_space",
      {"\xE3\x80\x80\xC2\xA0"
       "5\xC2\x85\xE2\x80\xA9\xE1\x9A\x80",
       5, ""}},
     {"empty", {"", std::nullopt, kEmpty}},
     {"only_white_space", {" \t\r\n\xE2\x80\x83", std::nullopt, kEmpty}},
     {"hex", {"0x0", std::nullopt, kInvalid}},
     {"inner_blank", {"1 2", std::nullopt, kInvalid}},
     {"lone_minus", {"-", std::nullopt, kInvalid}},
     {"lone_plus", {"+\n", std::nullopt, kInvalid}},
     {"two_signs", {"+-1", std::nullopt, kInvalid}},
     {"byte_order_mark",
      {"\xEF\xBB\xBF"
       "0",
       std::nullopt, kInvalid}},
     // U+200B (zero width space) is not white space.
     {"zero_width_space",
      {"\xE2\x80\x8B"
       "0",
       std::nullopt, kInvalid}},
     {"overflowing_then_letter", {"99999999999x", std::nullopt, kInvalid}},
     {"pos_overflow", {"2147483648", std::nullopt, "unexpected error: integer parse error (PosOverflow)"}},
     {"neg_overflow", {"-2147483649\n", std::nullopt, "unexpected error: integer parse error (NegOverflow)"}}}) {
  // The reader adds ".exitcode" to the short name, so "setup" below finds this file.
  ScratchDir dir;
  RUNNER_CHECK(write_file(dir.path() / "setup.exitcode", row.contents).ok());
  std::int32_t value = 0;
  test_support::Ending ending = ending_of([&] { value = read_golden_exit_code("setup", dir.path()); });
  if (row.value) {
    // Checked before the value, because a failed read leaves the initial 0, which is just what the
    // zero rows expect.
    runner::check(!ending.failed, ending.message);
    RUNNER_EXPECT_EQ(value, *row.value);
    return;
  }
  RUNNER_CHECK(ending.failed);
  RUNNER_EXPECT_EQ(ending.message, row.message);
  // The same fixed text stands for the file in reading and parsing failures; only line and column
  // tell the two apart.
  RUNNER_EXPECT_EQ(ending.file, "tests\\golden_kivo");
  // The contents of all failing rows are valid UTF-8, so they get past reading and fail at the
  // parsing position.
  RUNNER_EXPECT_EQ(ending.line, 65u);
  RUNNER_EXPECT_EQ(ending.column, 28u);
}

// Covers a file that is absent, one that is not valid UTF-8 and a directory in the file's place.
// There is no UTF-8 row for stdout, since those files are taken as raw bytes.
RUNNER_CASE(golden_file_reading_unreadable_files_fail_at_the_reading_position) {
  ScratchDir dir;
  // The messages carry the full path, which depends on the scratch directory, so it is spliced
  // into the expected text.
  const std::string shown = dir.path().native();
  // The byte 0xFF occurs nowhere in valid UTF-8, so this fails while reading, before the "0" could
  // be parsed.
  RUNNER_CHECK(write_file(dir.path() / "bad.exitcode",
                          "\xFF"
                          "0")
                   .ok());
  // A directory under a golden file's name exists but cannot be read as a file, which gives error
  // 21 instead of 2.
  std::filesystem::create_directory(dir.path() / "folder.exitcode");
  std::filesystem::create_directory(dir.path() / "folder.stdout");

  struct Row {
    std::function<void()> read;
    std::string message;
    // Exit code files fail at 64:29 and stdout files at 72:29, so a mixed-up reader is caught even
    // when the message agrees.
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
    runner::check(ending.failed, row.message);
    RUNNER_EXPECT_EQ(ending.message, row.message);
    RUNNER_EXPECT_EQ(ending.file, "tests\\golden_kivo");
    RUNNER_EXPECT_EQ(ending.line, row.line, row.message);
    RUNNER_EXPECT_EQ(ending.column, row.column, row.message);
  }
}

RUNNER_CASE(golden_file_reading_golden_path_joins_root_and_fixed_relative_directory) {
  RUNNER_EXPECT_EQ(golden_dir().native(), std::string(GOLDEN_PROJECT_ROOT) + "/tests/golden/kivo");
  // Needs a golden directory without a file of this name. An absent directory would give the same
  // error 2, so this checks the joined path and not that the directory is there.
  test_support::Ending ending = ending_of([] { read_golden_stdout("no_such_case", golden_dir()); });
  // GOLDEN_PROJECT_ROOT has to be a string literal, because it is joined here to its neighbours by
  // adjacency.
  RUNNER_EXPECT_EQ(ending.message,
                   "Failed to read " GOLDEN_PROJECT_ROOT
                   "/tests/golden/kivo/no_such_case.stdout: os error 2 (NotFound): No such file or directory");
}

RUNNER_CASE(golden_file_reading_stdout_is_read_as_raw_bytes) {
  ScratchDir dir;
  // The length of 6 keeps the bytes from the embedded NUL onwards; without it the string would end
  // after three bytes.
  const std::string bytes("a\r\n\0\xFF\n", 6);
  RUNNER_CHECK(write_file(dir.path() / "raw.stdout", bytes).ok());
  RUNNER_EXPECT_EQ(read_golden_stdout("raw", dir.path()), bytes);
}

// In the message, left is the tool's exit code and right the golden one.
RUNNER_CASE(golden_checks_exit_code_mismatch_names_case_and_both_values) {
  ScratchDir dir;
  RUNNER_CHECK(write_file(dir.path() / "stop_all.exitcode", "1\n").ok());
  test_support::Ending ending = ending_of([&] {
    check_exit_code("stop_all", runner::golden::Outcome{0, "", ""}, at(293, 5), context_over(dir.path()));
  });
  RUNNER_CHECK(ending.failed);
  RUNNER_EXPECT_EQ(ending.message,
                   "assertion `left == right` failed: exit code mismatch for stop_all\n  left: 0\n right: 1");
  RUNNER_EXPECT_EQ(ending.line, 293u);
  RUNNER_EXPECT_EQ(ending.column, 5u);
  // Exit code 1 passes against the same "1\n", so the line feed in the golden file plays no part
  // in the comparison.
  RUNNER_EXPECT(
      !(ending_of([&] {
          check_exit_code("stop_all", runner::golden::Outcome{1, "", ""}, at(293, 5), context_over(dir.path()));
        }).failed));
}

RUNNER_CASE(golden_checks_stdout_must_match_byte_for_byte) {
  ScratchDir dir;
  RUNNER_CHECK(write_file(dir.path() / "list_empty.stdout", "\n").ok());
  struct Row {
    std::string tool_stdout;
    std::string message;  // empty when it matches
  };
  // Bytes are shown as decimal numbers, left from the tool and right from the golden file, so
  // "\r\n" reads [13, 10]. That keeps differences in line ends visible and lets output that is not
  // valid UTF-8, such as 0xC3 (195), be shown exactly.
  const std::vector<Row> rows = {
      {"", "assertion `left == right` failed\n  left: []\n right: [10]"},
      {"\r\n", "assertion `left == right` failed\n  left: [13, 10]\n right: [10]"},
      {"\n\n", "assertion `left == right` failed\n  left: [10, 10]\n right: [10]"},
      {"No\n", "assertion `left == right` failed\n  left: [78, 111, 10]\n right: [10]"},
      {"\xC3\n", "assertion `left == right` failed\n  left: [195, 10]\n right: [10]"},
      {"\n", ""},
  };
  for (const Row& row : rows) {
    test_support::Ending ending = ending_of([&] {
      check_stdout("list_empty", runner::golden::Outcome{0, row.tool_stdout, ""}, at(95, 5), context_over(dir.path()));
    });
    RUNNER_EXPECT_EQ(ending.message, row.message);
    RUNNER_EXPECT_EQ(ending.failed, !row.message.empty());
    // A passing check has no position to compare.
    if (ending.failed) {
      RUNNER_EXPECT_EQ(ending.line, 95u);
    }
  }
}

// An exit code file agrees when its parsed value does, so "  3 \r\n" stays untouched for exit code
// 3. A stdout file agrees only byte for byte, so "No\n" is rewritten for "No\r\n". A file that is
// absent, malformed or not valid UTF-8 counts as disagreeing here and is written instead of ending
// the case.
RUNNER_CASE(golden_checks_record_mode_rewrites_only_golden_files_that_disagree) {
  ScratchDir dir;
  struct Row {
    std::string file;
    std::optional<std::string> before;  // nullopt: no such file yet
    runner::golden::Outcome outcome;
    std::string after;
    // Whether the check should write the file, and so name it in the notes.
    bool noted;
  };
  // The last row shows that empty output still creates a golden file when there is none.
  const std::vector<Row> rows = {
      {"stop_all.exitcode", "  3 \r\n", {3, "", ""}, "  3 \r\n", false},
      {"stop_all.exitcode", "+3", {3, "", ""}, "+3", false},
      {"stop_all.exitcode", "2\n", {3, "", ""}, "3\n", true},
      {"stop_all.exitcode", "x", {-1, "", ""}, "-1\n", true},
      {"stop_all.exitcode",
       "\xFF"
       "0",
       {0, "", ""},
       "0\n",
       true},
      {"stop_all.exitcode", std::nullopt, {7, "", ""}, "7\n", true},
      {"list_empty.stdout", "No\n", {0, "No\n", ""}, "No\n", false},
      {"list_empty.stdout", "No\n", {0, "No\r\n", ""}, "No\r\n", true},
      {"list_empty.stdout", std::nullopt, {0, "", ""}, "", true},
  };
  for (const Row& row : rows) {
    auto trace = runner::note(row.file + " holding " + row.before.value_or("nothing"));
    const std::filesystem::path path = dir.path() / row.file;
    // The rows share two file names, so what the last row left must go first; removing a file that
    // is not there is no error.
    std::filesystem::remove(path);
    if (row.before) {
      RUNNER_CHECK(write_file(path, *row.before).ok());
    }
    // Made anew for each row, so the notes compared below come from this row alone.
    test_support::NotesFile notes;
    const CaseContext context = context_over(dir.path(), notes.stream());
    test_support::Ending ending = ending_of([&] {
      if (row.file == "stop_all.exitcode") {
        check_exit_code("stop_all", row.outcome, at(293, 5), context);
      } else {
        check_stdout("list_empty", row.outcome, at(95, 5), context);
      }
    });
    runner::expect(!(ending.failed), ending.message);
    RUNNER_EXPECT_EQ(test_support::read_bytes(path), row.after);
    // A row left alone must give no notes at all, which tells an untouched file from one rewritten
    // with the same bytes.
    RUNNER_EXPECT_EQ(notes.contents(), row.noted ? "recorded " + path.native() + "\n" : "");
  }
}

RUNNER_CASE(golden_checks_record_mode_fails_when_the_golden_file_cannot_be_written) {
  ScratchDir dir;
  // This directory is never created. The check finds no golden file there, so it tries to record
  // one, and that write fails because the parent is absent.
  const std::filesystem::path missing = dir.path() / "missing";
  test_support::NotesFile notes;
  test_support::Ending ending = ending_of([&] {
    check_exit_code("stop_all", runner::golden::Outcome{0, "", ""}, at(293, 5), context_over(missing, notes.stream()));
  });
  RUNNER_CHECK(ending.failed);
  RUNNER_EXPECT_EQ(ending.message, "Failed to write " + missing.native() +
                                       "/stop_all.exitcode: os error 2 (NotFound): No such file or directory");
  // A failed write is reported at the position passed in, unlike a failed read in compare mode,
  // which is reported at 64:29.
  RUNNER_EXPECT_EQ(ending.line, 293u);
  RUNNER_EXPECT_EQ(ending.column, 5u);
  // Nothing was recorded, so no file may be named.
  RUNNER_EXPECT_EQ(notes.contents(), "");
}

RUNNER_CASE(golden_checks_an_invalid_golden_mode_fails_each_golden_check_without_reading_or_writing) {
  ScratchDir dir;
  test_support::write_golden_files(dir.path());
  CaseContext context = context_over(dir.path());
  const std::string mode_error = "GOLDEN_RECORD must be 1 (record) or 0 (compare), not 'yes'";
  // Takes the place of the comparing mode, so the context now holds an error and no mode to work
  // in.
  context.golden_mode = runner::failed(mode_error);
  // Both checks are given the same position, so the loop can expect 293:5 from either of them.
  const std::vector<std::function<void()>> checks = {
      [&] {
        check_exit_code("stop_all", runner::golden::Outcome{0, "", ""}, at(293, 5), context);
      },
      [&] {
        check_stdout("list_empty", runner::golden::Outcome{0, "", ""}, at(293, 5), context);
      },
  };
  for (const auto& check : checks) {
    test_support::Ending ending = ending_of(check);
    runner::check(ending.failed, "a check that agrees with its golden file still fails");
    // The message is the mode error alone, with nothing about an exit code or bytes, so the check
    // ended before any comparison.
    RUNNER_EXPECT_EQ(ending.message, mode_error);
    RUNNER_EXPECT_EQ(ending.line, 293u);
    RUNNER_EXPECT_EQ(ending.column, 5u);
  }
}

RUNNER_CASE(golden_checks_stderr_is_searched_after_decoding_with_replacement) {
  struct Row {
    std::string tool_stderr;
    std::string message;  // empty when the marker is found
  };
  // Bad bytes around the marker do not hide it, but one inside it becomes U+FFFD and splits it, so
  // "READY:te\xFFstid" does not match. The search also tells upper from lower case. The message
  // shows the decoded text, not the raw bytes.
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
    test_support::Ending ending = ending_of([&] {
      check_stderr_contains("setup", runner::golden::Outcome{0, "", row.tool_stderr}, "READY:testid", "contain",
                            at(202, 5));
    });
    RUNNER_EXPECT_EQ(ending.message, row.message);
    RUNNER_EXPECT_EQ(ending.failed, !row.message.empty());
  }
  // The verb goes into the message as given, so this differs from the rows above in "mention" as
  // well as in the case name.
  test_support::Ending mention = ending_of([] {
    check_stderr_contains("unknown_cmd", runner::golden::Outcome{2, "", "Usage:"}, "foobar", "mention", at(119, 5));
  });
  RUNNER_EXPECT_EQ(mention.message, "unknown_cmd stderr should mention 'foobar', got: Usage:");
  RUNNER_EXPECT_EQ(mention.line, 119u);
}

RUNNER_CASE(golden_checks_ready_file_check_accepts_any_entry_and_follows_links) {
  ScratchDir dir;
  runner::Result<runner::golden::Sandbox, OsError> made = runner::golden::Sandbox::make_in(dir.path());
  RUNNER_CHECK(made.ok());
  const SandboxHome home(std::move(made).value());
  // Only the folder is made here; whether "ready" exists in it is what the steps below change.
  const std::filesystem::path perch = home.path() / ".claude/kivory/testid";
  std::filesystem::create_directories(perch);
  const std::string message = "assertion failed: home.path().join(\".claude/kivory/testid/ready\").exists()";
  // Runs the check afresh on each call, so every step sees the home as it stands at that moment.
  auto check = [&] {
    return ending_of([&] { check_ready_file(home, at(208, 5)); });
  };

  test_support::Ending absent = check();
  RUNNER_EXPECT_EQ(absent.message, message);
  RUNNER_EXPECT_EQ(absent.line, 208u);
  RUNNER_EXPECT_EQ(absent.column, 5u);

  // The target does not exist yet, so the link is there but leads nowhere.
  std::filesystem::create_symlink(dir.path() / "target", perch / "ready");
  RUNNER_EXPECT_EQ(check().message, message, "a dangling link counts as absent");

  // Creating the target makes the same link valid without touching the link itself. The file is
  // empty, so its contents do not matter.
  RUNNER_CHECK(write_file(dir.path() / "target", "").ok());
  runner::expect(!(check().failed), "a link to a file counts");

  // This removes the link and not its target; the name has to be free before a directory can take
  // it.
  std::filesystem::remove(perch / "ready");
  std::filesystem::create_directory(perch / "ready");
  runner::expect(!(check().failed), "a directory counts");
}

}  // namespace
}  // namespace golden
