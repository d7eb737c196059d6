#include "runner/golden/inline_records.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "runner/golden.hpp"
#include "runner/golden/golden_test_support.hpp"

namespace runner::golden {
namespace {

using test_support::Notes;
using test_support::Scratch;

const std::string kSource = "check(a, \"old a\");\ncheck(b, \"old b\"); check(c, \"old c\");\n";

// A source file in a scratch folder, with a mode of its own.
struct SourceFixture {
  SourceFixture() {
    EXPECT_EQ(write_file(file, kSource), 0);
    EXPECT_EQ(::chmod(file.c_str(), 0640), 0);
  }
  std::string contents() const { return read_file(file).bytes; }

  Scratch scratch;
  std::filesystem::path file = scratch / "cases.cpp";
  Notes notes;
  InlineRecords records{notes.stream()};
};

TEST(InlineRecords, WritesEachFileOnceAtTheEndWithAllItsValues) {
  SourceFixture fixture;
  EXPECT_EQ(fixture.records.add(fixture.file.native(), {2, 6, "old b", "new b"}), "");
  EXPECT_EQ(fixture.records.add(fixture.file.native(), {1, 6, "old a", "new a"}), "");
  EXPECT_EQ(fixture.records.add(fixture.file.native(), {2, 25, "old c", "new c"}), "");
  // Nothing is written before the run ends.
  EXPECT_EQ(fixture.contents(), kSource);
  fixture.records.write();
  EXPECT_EQ(fixture.contents(), "check(a, R\"(new a)\");\ncheck(b, R\"(new b)\"); check(c, R\"(new c)\");\n");
  struct stat info {};
  ASSERT_EQ(::stat(fixture.file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  const std::string at = "recorded inline golden value at " + fixture.file.native();
  EXPECT_EQ(fixture.notes.text(), at + ":1\n" + at + ":2\n" + at + ":2\n");
}

TEST(InlineRecords, RefusesAtOnceWhatCannotBeRewrittenAndAtTheEndWhatChangedSince) {
  SourceFixture fixture;
  EXPECT_EQ(fixture.records.add(fixture.file.native(), {1, 6, "other", "new a"}),
            "the literal at line 1 is no longer the one the program was compiled with (the file changed since the "
            "build)");
  EXPECT_EQ(fixture.records.add((fixture.scratch / "gone.cpp").native(), {1, 6, "old a", "new a"}),
            "the source file " + (fixture.scratch / "gone.cpp").native() + " is not there");
  EXPECT_EQ(fixture.records.add("no/such/relative_test.cpp", {1, 6, "old a", "new a"}).rfind(
                "the source file no/such/relative_test.cpp is neither in the current folder ", 0),
            0u);

  EXPECT_EQ(fixture.records.add(fixture.file.native(), {1, 6, "old a", "new a"}), "");
  EXPECT_EQ(fixture.records.add(fixture.file.native(), {2, 6, "old b", "new b"}), "");
  // The first line changes after the check: its value is refused, the
  // other is written.
  const std::string edited = "check(a, \"edited\");\ncheck(b, \"old b\"); check(c, \"old c\");\n";
  ASSERT_EQ(write_file(fixture.file, edited), 0);
  fixture.records.write();
  EXPECT_EQ(fixture.contents(), "check(a, \"edited\");\ncheck(b, R\"(new b)\"); check(c, \"old c\");\n");
  EXPECT_EQ(fixture.notes.text(),
            "recorded inline golden value at " + fixture.file.native() + ":2\n" +
                "inline golden value at " + fixture.file.native() +
                ":1 not rewritten: the literal at line 1 is no longer the one the program was compiled with (the "
                "file changed since the build)\n");
}

// The current folder for one test, as a build folder below a project.
struct InFolder {
  explicit InFolder(const std::filesystem::path& folder) : before(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before); }
  std::filesystem::path before;
};

TEST(FindSource, TakesARelativeNameFromTheCurrentFolderOrTheNearestParentThatHoldsIt) {
  Scratch scratch;
  std::filesystem::create_directories(scratch / "project/tests");
  std::filesystem::create_directories(scratch / "project/build/tests");
  std::filesystem::create_directories(scratch / "tests");
  ASSERT_EQ(write_file(scratch / "project/tests/a_test.cpp", "x"), 0);
  ASSERT_EQ(write_file(scratch / "tests/a_test.cpp", "farther"), 0);
  ASSERT_EQ(write_file(scratch / "project/build/b_test.cpp", "x"), 0);
  const InFolder in_build(scratch / "project/build");
  const std::filesystem::path here = std::filesystem::current_path();
  EXPECT_EQ(find_source("tests/a_test.cpp").path, here.parent_path() / "tests/a_test.cpp");
  EXPECT_EQ(find_source("b_test.cpp").path, here / "b_test.cpp");
  EXPECT_EQ(find_source("c_test.cpp").error, "the source file c_test.cpp is neither in the current folder " +
                                                 here.native() + " nor in one of its parents");
}

TEST(CheckInline, ADifferenceFailsWithTheDiffAndTheAcceptCommand) {
  if (std::getenv("GOLDEN_RECORD") != nullptr) GTEST_SKIP() << "compares only when GOLDEN_RECORD is unset";
  const CallSite where{"cases.cpp", 7, 3};
  EXPECT_EQ(test_support::failure_of([&] { check_inline("same\n", "same\n", where); }), "");
  // The literal is taken whole, past a NUL byte.
  EXPECT_EQ(test_support::failure_of([&] { check_inline(std::string("a\0b", 3), "a\0b", where); }), "");
  EXPECT_NE(test_support::failure_of([&] { check_inline(std::string("a\0c", 3), "a\0b", where); }), "");
  const std::string message = test_support::failure_of([&] { check_inline("one\ntwo\n", "one\nthree\n", where); });
  EXPECT_EQ(message.substr(0, message.find("to accept")),
            "inline golden value at cases.cpp:7 differs from the value (- inline value, + value)\n"
            "@@ -1,2 +1,2 @@\n one\n-three\n+two\n");
  EXPECT_NE(message.find("\nto accept the value, run: GOLDEN_RECORD=1 "), std::string::npos);
  // Normalised first.
  Store store("unused");
  store.replace("12:30", "<time>");
  EXPECT_EQ(test_support::failure_of([&] { check_inline("at 12:30", "at <time>", store, where); }), "");
}

}  // namespace
}  // namespace runner::golden
