/*
 * Checks the mapping from case names to golden file names with a table of accepted names and their
 * exact results, and a list of names that must be refused with their message.
 */
#include "runner/golden/case_file_name.hpp"

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"

#include <string>
#include <vector>

namespace runner::golden {
namespace {

RUNNER_CASE(case_file_name_each_part_is_a_folder_or_the_file_and_nothing_leaves_the_store) {
  struct Case {
    std::string case_name;
    std::string file;
  };
  // A dot is escaped only where it starts a part, so ".." gives "%2E.", while the dots after an
  // opening quote stay. The byte \xff is ill-formed and \xc2\x85 is a well-formed control
  // character (U+0085), yet both end up as %HH for each byte.
  const std::vector<Case> cases{
      {"greets", "greets"},
      {"adds::1,10", "adds/1,10"},
      {"suite::group::\"two words\"", "suite/group/\"two words\""},
      {"reads::\"../etc/passwd\"", "reads/\"..%2Fetc%2Fpasswd\""},
      {"reads::..", "reads/%2E."},
      {"reads::.", "reads/%2E"},
      {"reads::.hidden.txt", "reads/%2Ehidden.txt"},
      {"reads::/abs", "reads/%2Fabs"},
      {"win::a\\b", "win/a%5Cb"},
      {"pct::100%", "pct/100%25"},
      {"odd::a:::b", "odd/a/:b"},  // split from the left, as reports split names
      {"bytes::\xff\xc2\x85", "bytes/%FF%C2%85"},
      {std::string("ctl::a\x01\x7f", 8), "ctl/a%01%7F"},
      {"utf8::\xc3\xa9t\xc3\xa9", "utf8/\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    auto trace = runner::note(c.case_name);
    const CaseFileName file = case_file_name(c.case_name);
    RUNNER_EXPECT_EQ(file.name, c.file);
    RUNNER_EXPECT_EQ(file.refusal, "");
  }
}

RUNNER_CASE(case_file_name_refuses_a_name_with_an_empty_part) {
  // For "a::::b" the part "a" has already been appended when the empty part is met, so this row
  // also shows that a refusal clears the name.
  for (const std::string name : {"", "::a", "a::", "a::::b"}) {
    auto trace = runner::note(name);
    const CaseFileName file = case_file_name(name);
    RUNNER_EXPECT_EQ(file.name, "");
    RUNNER_EXPECT_EQ(
        file.refusal,
        "the case name '" + name + "' names no golden file: it is empty, or a \"::\" in it has nothing on one side");
  }
}

}  // namespace
}  // namespace runner::golden
