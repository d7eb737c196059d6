/*
 * Checks the two halves of the search: which directories are listed for an environment, and which
 * file in them is taken for a terminal name. The first cases use invented paths and touch no
 * files, as the list is built from variables alone. The later ones build small trees in a case
 * folder and compare the full path returned, which shows both the directory and the layout that
 * won.
 */
#include "runner/terminal/terminfo/capability_search.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "runner/expression_checks.hpp"
#include "runner/fixture_case.hpp"
#include "runner/support/case_folder_test_support.hpp"
#include "runner/support/environment.hpp"

namespace runner {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

using Paths = std::vector<std::string>;

RUNNER_CASE(capability_search_directories_terminfo_then_the_system_directories) {
  MapEnvironment env(Values{{"TERMINFO", "/mine"}, {"HOME", "/home/me"}});
  RUNNER_EXPECT_EQ(capability_directories(env), (Paths{"/mine", "/home/me/.terminfo", "/etc/terminfo", "/lib/terminfo",
                                                       "/usr/share/terminfo", "/boot/system/data/terminfo"}));
}

// A variable that is set but empty differs from an absent one: it stays in the list as an empty
// directory name.
RUNNER_CASE(capability_search_directories_an_empty_terminfo_still_counts) {
  MapEnvironment env(Values{{"TERMINFO", ""}, {"TERMINFO_DIRS", "/a"}});
  RUNNER_EXPECT_EQ(capability_directories(env), (Paths{"", "/a"}));
}

RUNNER_CASE(capability_search_directories_terminfo_dirs_replaces_home_and_system_directories) {
  struct Row {
    const char* dirs;
    Paths expected;
  };
  // "/a::/b:" splits into four elements, "/a", "", "/b" and "", and both empty ones become the
  // shared directory. An empty value is one empty element, so it gives one directory, not none.
  for (const Row& row :
       {Row{":/custom", {"/usr/share/terminfo", "/custom"}}, Row{"/a:/b", {"/a", "/b"}},
        Row{"/a::/b:", {"/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"}}, Row{"", {"/usr/share/terminfo"}}}) {
    // HOME is set in every row, yet its .terminfo must not appear.
    MapEnvironment env(Values{{"TERMINFO_DIRS", row.dirs}, {"HOME", "/home/me"}});
    RUNNER_EXPECT_EQ(capability_directories(env), row.expected, row.dirs);
  }
}

RUNNER_CASE(capability_search_directories_terminfo_dirs_that_is_not_text_is_ignored) {
  // The byte 0xFF occurs nowhere in UTF-8, so the whole variable is passed over, "/a" included.
  // What remains is the home directory plus four system ones, five in all.
  MapEnvironment env(Values{{"TERMINFO_DIRS", "/a\xFF"}, {"HOME", "/h"}});
  RUNNER_EXPECT_EQ(capability_directories(env).front(), "/h/.terminfo");
  RUNNER_EXPECT_EQ(capability_directories(env).size(), 5u);
}

class CapabilitySearchTest {
 protected:
  // Creates <root>/<relative> (a file) and returns its path.
  std::string file(const std::string& relative) {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }
  // Creates the directory if it is not there yet, so a search can be pointed at one that holds no
  // entry.
  std::string dir(const std::string& relative) {
    std::filesystem::create_directories(root_ / relative);
    return (root_ / relative).string();
  }

  // Must stay ahead of root_, which takes its path from it.
  testing_support::CaseFolder folder_{"capability_search_test"};
  std::filesystem::path root_ = folder_.path();
};

RUNNER_FIXTURE_CASE(CapabilitySearchTest, capability_search_finds_the_letter_and_the_hexadecimal_layouts) {
  auto letter = file("one/x/xterm");
  // 78 is the hexadecimal code of "x".
  auto hex = file("two/78/xterm");
  RUNNER_EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"TERMINFO_DIRS", dir("one")}})), letter);
  RUNNER_EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"TERMINFO_DIRS", dir("two")}})), hex);
}

RUNNER_FIXTURE_CASE(CapabilitySearchTest, capability_search_in_one_directory_the_letter_layout_comes_first) {
  // Both layouts exist in the same directory, so the result depends on the order of trying alone.
  file("d/78/xterm");
  auto letter = file("d/x/xterm");
  RUNNER_EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"TERMINFO_DIRS", dir("d")}})), letter);
}

RUNNER_FIXTURE_CASE(CapabilitySearchTest, capability_search_the_first_directory_that_has_the_file_wins) {
  auto first = file("a/76/vt100");
  file("b/v/vt100");
  file("t/v/vt100");
  // dir() creates "missing" just to give its path, and the next line removes it again; "empty"
  // exists but has no entry. The search has to step over both.
  MapEnvironment dirs(Values{{"TERMINFO_DIRS", dir("missing") + ":" + dir("empty") + ":" + dir("a") + ":" + dir("b")}});
  std::filesystem::remove(root_ / "missing");
  // "a" has the hexadecimal layout (76 is "v") and "b" the letter layout, so the order of
  // directories outweighs the order of layouts.
  RUNNER_EXPECT_EQ(find_capability_file("vt100", dirs), first);
  MapEnvironment terminfo_first(Values{{"TERMINFO", dir("t")}, {"TERMINFO_DIRS", dir("a")}});
  RUNNER_EXPECT_EQ(find_capability_file("vt100", terminfo_first), (root_ / "t/v/vt100").string());
}

RUNNER_FIXTURE_CASE(CapabilitySearchTest, capability_search_home_terminfo_comes_before_the_system_directories) {
  auto mine = file("home/.terminfo/x/xterm");
  // The system directories are in this list too, so the result holds even where the machine has
  // its own xterm entry.
  RUNNER_EXPECT_EQ(find_capability_file("xterm", MapEnvironment(Values{{"HOME", dir("home")}})), mine);
}

RUNNER_FIXTURE_CASE(CapabilitySearchTest,
                    capability_search_a_non_ascii_first_character_uses_all_its_bytes_or_its_code_point) {
  // The two bytes C3 A9 are the one character U+00E9, so the directory name is both bytes, not the
  // first alone.
  auto letter = file("a/\xC3\xA9/\xC3\xA9term");
  // The four bytes encode U+1F600, written as 1f600 in lower case without leading zeros.
  auto hex = file("b/1f600/\xF0\x9F\x98\x80term");
  RUNNER_EXPECT_EQ(find_capability_file("\xC3\xA9term", MapEnvironment(Values{{"TERMINFO_DIRS", dir("a")}})), letter);
  RUNNER_EXPECT_EQ(find_capability_file("\xF0\x9F\x98\x80term", MapEnvironment(Values{{"TERMINFO_DIRS", dir("b")}})),
                   hex);
}

RUNNER_FIXTURE_CASE(CapabilitySearchTest, capability_search_nothing_for_an_empty_name_or_no_candidate) {
  file("d/x/xterm");
  MapEnvironment env(Values{{"TERMINFO_DIRS", dir("d")}});
  RUNNER_EXPECT_EQ(find_capability_file("", env), std::nullopt);
  // d/x exists, but the full name must match; "xterm" is not taken as a shorter substitute.
  RUNNER_EXPECT_EQ(find_capability_file("xterm-256color", env), std::nullopt);
  // A name that is not UTF-8 text has no first character to look under.
  file("d/\xFF/\xFFterm");
  RUNNER_EXPECT_EQ(find_capability_file("\xFFterm", env), std::nullopt);
}

RUNNER_FIXTURE_CASE(CapabilitySearchTest, capability_search_only_a_single_path_element_names_an_entry) {
  // Files that a name holding a slash, or a dot name, reaches from "d".
  const std::string elsewhere = file("elsewhere/abs");
  // These files make the refusals count: "../up" looked up under "d/." would reach this one, and
  // "x/y" under "d/x" the next.
  file("up");
  file("d/x/x/y");
  // The first character of ".x" is a dot, so its letter directory is "d/." and the path returned
  // keeps that element.
  auto dotted = file("d/./.x");
  MapEnvironment env(Values{{"TERMINFO", dir("d")}, {"TERMINFO_DIRS", dir("d")}});
  struct Row {
    std::string term;
    std::optional<std::string> expected;
  };
  for (const Row& row : {Row{elsewhere, std::nullopt},                        // would replace the directory
                         Row{"/", std::nullopt}, Row{"../up", std::nullopt},  // would climb out of it
                         Row{"x/y", std::nullopt}, Row{".", std::nullopt},    // would name the directory itself
                         Row{"..", std::nullopt}, Row{".x", dotted}}) {
    RUNNER_EXPECT_EQ(find_capability_file(row.term, env), row.expected, row.term);
  }
}

}  // namespace
}  // namespace runner
