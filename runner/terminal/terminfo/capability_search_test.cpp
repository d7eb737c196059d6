#include "runner/terminal/terminfo/capability_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runner/support/environment.hpp"

namespace runner {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

using Paths = std::vector<std::string>;

TEST(CapabilityDirectories, TerminfoThenTheSystemDirectories) {
  MapEnvironment env(Values{{"TERMINFO", "/mine"}, {"HOME", "/home/me"}});
  EXPECT_EQ(capability_directories(env), (Paths{"/mine", "/home/me/.terminfo", "/etc/terminfo", "/lib/terminfo",
                                                "/usr/share/terminfo", "/boot/system/data/terminfo"}));
}

TEST(CapabilityDirectories, AnEmptyTerminfoStillCounts) {
  MapEnvironment env(Values{{"TERMINFO", ""}, {"TERMINFO_DIRS", "/a"}});
  EXPECT_EQ(capability_directories(env), (Paths{"", "/a"}));
}

TEST(CapabilityDirectories, TerminfoDirsReplacesHomeAndSystemDirectories) {
  struct Row {
    const char* dirs;
    Paths expected;
  };
  for (const Row& row : {Row{":/custom", {"/usr/share/terminfo", "/custom"}},
                         Row{"/a:/b", {"/a", "/b"}},
                         Row{"/a::/b:", {"/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"}},
                         Row{"", {"/usr/share/terminfo"}}}) {
    MapEnvironment env(Values{{"TERMINFO_DIRS", row.dirs}, {"HOME", "/home/me"}});
    EXPECT_EQ(capability_directories(env), row.expected) << row.dirs;
  }
}

TEST(CapabilityDirectories, TerminfoDirsThatIsNotTextIsIgnored) {
  MapEnvironment env(Values{{"TERMINFO_DIRS", "/a\xFF"}, {"HOME", "/h"}});
  EXPECT_EQ(capability_directories(env).front(), "/h/.terminfo");
  EXPECT_EQ(capability_directories(env).size(), 5u);
}

class CapabilitySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("capability_search_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Creates <root>/<relative> (a file) and returns its path.
  std::string file(const std::string& relative) {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }
  std::string dir(const std::string& relative) {
    std::filesystem::create_directories(root_ / relative);
    return (root_ / relative).string();
  }

  std::filesystem::path root_;
};

TEST_F(CapabilitySearchTest, FindsTheLetterAndTheHexadecimalLayouts) {
  auto letter = file("one/x/xterm");
  auto hex = file("two/78/xterm");
  EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"TERMINFO_DIRS", dir("one")}})), letter);
  EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"TERMINFO_DIRS", dir("two")}})), hex);
}

TEST_F(CapabilitySearchTest, InOneDirectoryTheLetterLayoutComesFirst) {
  file("d/78/xterm");
  auto letter = file("d/x/xterm");
  EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"TERMINFO_DIRS", dir("d")}})), letter);
}

TEST_F(CapabilitySearchTest, TheFirstDirectoryThatHasTheFileWins) {
  auto first = file("a/76/vt100");
  file("b/v/vt100");
  file("t/v/vt100");
  MapEnvironment dirs(Values{{"TERMINFO_DIRS", dir("missing") + ":" + dir("empty") + ":" + dir("a") + ":" + dir("b")}});
  std::filesystem::remove(root_ / "missing");
  EXPECT_EQ(find_capability_file("vt100", dirs), first);
  MapEnvironment terminfo_first(Values{{"TERMINFO", dir("t")}, {"TERMINFO_DIRS", dir("a")}});
  EXPECT_EQ(find_capability_file("vt100", terminfo_first), (root_ / "t/v/vt100").string());
}

TEST_F(CapabilitySearchTest, HomeTerminfoComesBeforeTheSystemDirectories) {
  auto mine = file("home/.terminfo/x/xterm");
  EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"HOME", dir("home")}})), mine);
}

TEST_F(CapabilitySearchTest, ANonAsciiFirstCharacterUsesAllItsBytesOrItsCodePoint) {
  auto letter = file("a/\xC3\xA9/\xC3\xA9term");
  auto hex = file("b/1f600/\xF0\x9F\x98\x80term");
  EXPECT_EQ(find_capability_file("\xC3\xA9term", MapEnvironment(Values{{"TERMINFO_DIRS", dir("a")}})), letter);
  EXPECT_EQ(find_capability_file("\xF0\x9F\x98\x80term", MapEnvironment(Values{{"TERMINFO_DIRS", dir("b")}})), hex);
}

TEST_F(CapabilitySearchTest, NothingForAnEmptyNameOrNoCandidate) {
  file("d/x/xterm");
  MapEnvironment env(Values{{"TERMINFO_DIRS", dir("d")}});
  EXPECT_EQ(find_capability_file("", env), std::nullopt);
  EXPECT_EQ(find_capability_file("xterm-256color", env), std::nullopt);
  // A name that is not UTF-8 text has no first character to look under.
  file("d/\xFF/\xFFterm");
  EXPECT_EQ(find_capability_file("\xFFterm", env), std::nullopt);
}

TEST_F(CapabilitySearchTest, OnlyASinglePathElementNamesAnEntry) {
  // Files that a name holding a slash, or a dot name, reaches from "d".
  const std::string elsewhere = file("elsewhere/abs");
  file("up");
  file("d/x/x/y");
  auto dotted = file("d/./.x");
  MapEnvironment env(Values{{"TERMINFO", dir("d")}, {"TERMINFO_DIRS", dir("d")}});
  struct Row {
    std::string term;
    std::optional<std::string> expected;
  };
  for (const Row& row : {Row{elsewhere, std::nullopt},  // would replace the directory
                         Row{"/", std::nullopt},
                         Row{"../up", std::nullopt},  // would climb out of it
                         Row{"x/y", std::nullopt},
                         Row{".", std::nullopt},  // would name the directory itself
                         Row{"..", std::nullopt},
                         Row{".x", dotted}}) {
    EXPECT_EQ(find_capability_file(row.term, env), row.expected) << row.term;
  }
}

}  // namespace
}  // namespace runner
