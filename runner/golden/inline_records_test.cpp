/*
 * Tests how new inline values get from a running case into its source file, on real files in
 * scratch folders. InlineRecords::add checks an edit against the file at once and keeps it, and
 * write later reads the file again, replaces the literals and notes the outcome. The remaining
 * cases cover find_source, which turns a compiler's file name into a path, and check_inline, which
 * compares a value with its literal.
 */
#include "runner/golden/inline_records.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"
#include "runner/expression_checks.hpp"
#include "runner/skip.hpp"

namespace runner::golden {
namespace {

using test_support::Notes;
using test_support::Scratch;

const std::string kSource = "check(a, \"old a\");\ncheck(b, \"old b\"); check(c, \"old c\");\n";

// A source file in a scratch folder, with a mode of its own.
struct SourceFixture {
  SourceFixture() {
    RUNNER_EXPECT_EQ(write_file(file, kSource), 0);
    // Set after the file is made, because the umask can take bits from a mode given at creation
    // but not from chmod.
    RUNNER_EXPECT_EQ(::chmod(file.c_str(), 0640), 0);
  }
  // A failed read gives an empty string, which matches none of the texts the cases expect.
  std::string contents() const { return read_file(file).value_or(std::string()); }

  // The order of the members matters: file is built from scratch, and records keeps the stream of
  // notes, so notes must be made before it and outlive it.
  Scratch scratch;
  std::filesystem::path file = scratch / "cases.cpp";
  Notes notes;
  InlineRecords records{notes.stream()};
};

RUNNER_CASE(inline_records_writes_each_file_once_at_the_end_with_all_its_values) {
  SourceFixture fixture;
  // The edits are added out of file order on purpose. The notes still come out in the order of the
  // literals, since rewrite_literals sorts its targets by where they start.
  RUNNER_EXPECT_EQ(fixture.records.add(fixture.file.native(), {2, 6, "old b", "new b"}), "");
  RUNNER_EXPECT_EQ(fixture.records.add(fixture.file.native(), {1, 6, "old a", "new a"}), "");
  RUNNER_EXPECT_EQ(fixture.records.add(fixture.file.native(), {2, 25, "old c", "new c"}), "");
  // Nothing is written before the run ends.
  RUNNER_EXPECT_EQ(fixture.contents(), kSource);
  fixture.records.write();
  // Each new literal is three bytes longer than the old one (R"(new b)" has 10 bytes, "old b" has
  // 7). Had b been replaced before c, the place found for c would be three bytes short.
  RUNNER_EXPECT_EQ(fixture.contents(), "check(a, R\"(new a)\");\ncheck(b, R\"(new b)\"); check(c, R\"(new c)\");\n");
  struct stat info {};
  RUNNER_CHECK_EQ(::stat(fixture.file.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds. The mode must survive the
  // replacement of the file.
  RUNNER_EXPECT_EQ(info.st_mode & 07777, 0640u);
  const std::string at = "recorded inline golden value at " + fixture.file.native();
  RUNNER_EXPECT_EQ(fixture.notes.text(), at + ":1\n" + at + ":2\n" + at + ":2\n");
}

RUNNER_CASE(inline_records_refuses_at_once_what_cannot_be_rewritten_and_at_the_end_what_changed_since) {
  SourceFixture fixture;
  // The three refused adds store nothing, so they leave no trace in the notes that write makes
  // further down.
  RUNNER_EXPECT_EQ(
      fixture.records.add(fixture.file.native(), {1, 6, "other", "new a"}),
      "the literal at line 1 is no longer the one the program was compiled with (the file changed since the "
      "build)");
  RUNNER_EXPECT_EQ(fixture.records.add((fixture.scratch / "gone.cpp").native(), {1, 6, "old a", "new a"}),
                   "the source file " + (fixture.scratch / "gone.cpp").native() + " is not there");
  // A result of 0 from rfind with start 0 means that the message begins with this text. The rest
  // names the current folder, which depends on where the tests run.
  RUNNER_EXPECT_EQ(fixture.records.add("no/such/relative_test.cpp", {1, 6, "old a", "new a"})
                       .rfind("the source file no/such/relative_test.cpp is neither in the current folder ", 0),
                   0u);

  RUNNER_EXPECT_EQ(fixture.records.add(fixture.file.native(), {1, 6, "old a", "new a"}), "");
  RUNNER_EXPECT_EQ(fixture.records.add(fixture.file.native(), {2, 6, "old b", "new b"}), "");
  // The first line changes after the check: its value is refused, the
  // other is written.
  const std::string edited = "check(a, \"edited\");\ncheck(b, \"old b\"); check(c, \"old c\");\n";
  RUNNER_CHECK_EQ(write_file(fixture.file, edited), 0);
  fixture.records.write();
  RUNNER_EXPECT_EQ(fixture.contents(), "check(a, \"edited\");\ncheck(b, R\"(new b)\"); check(c, \"old c\");\n");
  RUNNER_EXPECT_EQ(
      fixture.notes.text(),
      "recorded inline golden value at " + fixture.file.native() + ":2\n" + "inline golden value at " +
          fixture.file.native() +
          ":1 not rewritten: the literal at line 1 is no longer the one the program was compiled with (the "
          "file changed since the build)\n");
}

// The current folder for one test, as a build folder below a project.
struct InFolder {
  // The current folder belongs to the whole process, so the old one is saved before the change and
  // put back when the test's scope ends, also when an exception leaves it.
  explicit InFolder(const std::filesystem::path& folder) : before(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before); }
  std::filesystem::path before;
};

RUNNER_CASE(find_source_takes_a_relative_name_from_the_current_folder_or_the_nearest_parent_that_holds_it) {
  Scratch scratch;
  std::filesystem::create_directories(scratch / "project/tests");
  std::filesystem::create_directories(scratch / "project/build/tests");
  std::filesystem::create_directories(scratch / "tests");
  RUNNER_CHECK_EQ(write_file(scratch / "project/tests/a_test.cpp", "x"), 0);
  RUNNER_CHECK_EQ(write_file(scratch / "tests/a_test.cpp", "farther"), 0);
  RUNNER_CHECK_EQ(write_file(scratch / "project/build/b_test.cpp", "x"), 0);
  // Declared after scratch and so destroyed before it: the old current folder is back by the time
  // scratch goes.
  const InFolder in_build(scratch / "project/build");
  // Read back rather than built from scratch, because find_source starts from current_path too,
  // and the system may spell the folder differently, for example with symbolic links resolved.
  const std::filesystem::path here = std::filesystem::current_path();
  // The build folder has a tests folder but no a_test.cpp in it, so the search goes up one level
  // and stops at project/tests. The copy in scratch / "tests" lies one level farther and must not
  // be taken.
  RUNNER_EXPECT_EQ(find_source("tests/a_test.cpp").path, here.parent_path() / "tests/a_test.cpp");
  RUNNER_EXPECT_EQ(find_source("b_test.cpp").path, here / "b_test.cpp");
  RUNNER_EXPECT_EQ(find_source("c_test.cpp").error, "the source file c_test.cpp is neither in the current folder " +
                                                        here.native() + " nor in one of its parents");
}

RUNNER_CASE(check_inline_a_difference_fails_with_the_diff_and_the_accept_command) {
  if (std::getenv("GOLDEN_RECORD") != nullptr) runner::skip("compares only when GOLDEN_RECORD is unset");
  const CallSite where{"cases.cpp", 7, 3};
  RUNNER_EXPECT_EQ(test_support::failure_of([&] { check_inline("same\n", "same\n", where); }), "");
  // The literal is taken whole, past a NUL byte.
  RUNNER_EXPECT_EQ(test_support::failure_of([&] { check_inline(std::string("a\0b", 3), "a\0b", where); }), "");
  // The two texts differ only after the NUL, so a comparison that stopped there would wrongly find
  // them equal.
  RUNNER_EXPECT_NE(test_support::failure_of([&] { check_inline(std::string("a\0c", 3), "a\0b", where); }), "");
  const std::string message = test_support::failure_of([&] { check_inline("one\ntwo\n", "one\nthree\n", where); });
  // The message is cut before the accept command, which is checked by its beginning alone. In the
  // diff, - marks the line of the inline value and + that of the checked value.
  RUNNER_EXPECT_EQ(message.substr(0, message.find("to accept")),
                   "inline golden value at cases.cpp:7 differs from the value (- inline value, + value)\n"
                   "@@ -1,2 +1,2 @@\n one\n-three\n+two\n");
  RUNNER_EXPECT_NE(message.find("\nto accept the value, run: GOLDEN_RECORD=1 "), std::string::npos);
  // Normalised first.
  Store store("unused");
  // The store turns 12:30 in the value into <time> before the comparison, so the literal holds the
  // placeholder.
  store.replace("12:30", "<time>");
  RUNNER_EXPECT_EQ(test_support::failure_of([&] { check_inline("at 12:30", "at <time>", store, where); }), "");
}

}  // namespace
}  // namespace runner::golden
