/*
 * Declares sample cases with the public macro, then looks them up in the program's own table to
 * check their positions, attributes, order and entries. The samples register themselves before the
 * tests run, and also run as ordinary cases, so the tests compare counters with earlier values and
 * do not assume a fresh start. The later tests leave the registry aside: they build descriptors by
 * hand and give them straight to sorted_case_table, to check the sorting and the exact text of its
 * refusals. Several expectations depend on the layout of this source, down to the column of a
 * parenthesis.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/case_descriptor.hpp"
#include "runner/declare.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/selection/case_registry.hpp"

// Cases declared here, out of name order, with the lines they stand on. They
// run with the others of this program, so each is made to pass there: the
// failing ones expect their failures.
namespace {

// Counts the runs of the beta body, whether it was started as a case of this program or by the
// test below.
int beta_runs = 0;
// The constant stands directly above its macro, so adding one gives the macro's line; a line put
// between them would break the position test.
constexpr std::uint64_t kBetaLine = __LINE__ + 1;
RUNNER_CASE(declared_cases_sample_beta) { ++beta_runs; }

constexpr std::uint64_t kAlphaLine = __LINE__ + 1;
RUNNER_CASE(declared_cases_sample_alpha, .ignore = true, .ignore_message = "waits for a fix") {}

// Two lines are added here, because the opening of the inner namespace stands between this
// constant and the macro.
constexpr std::uint64_t kGammaLine = __LINE__ + 2;
namespace inner {
  // The indentation matters: the macro starts at column 3, so the name is expected at 3 + 12 = 15,
  // not at 13 as for the other samples.
  RUNNER_CASE(declared_cases_sample_gamma, .expected_failure = runner::ExpectedFailure::containing("boom"),
              .case_kind = runner::CaseKind::Integration) {
    runner::fail("boom");
  }
}  // namespace inner

// Zero until the sample's body has run; the test that reads it has to run that body first.
std::uint64_t check_line = 0;
constexpr std::uint64_t kCheckLine = __LINE__ + 1;
RUNNER_CASE(declared_cases_sample_check,
            .expected_failure = runner::ExpectedFailure::containing("1 + 1 is not 3")) {
  // Both statements share one line so that __LINE__ is also the line of the check. Reformatting
  // would move the call away from the column the test expects.
  check_line = __LINE__; runner::check(1 + 1 == 3, "1 + 1 is not 3");
}

}  // namespace

namespace runner {
namespace {

// What a sample's descriptor should hold; end_col is left out because it follows from start_col
// and the length of the name.
struct DeclaredRow {
  std::string_view name;
  std::uint64_t line;
  std::uint64_t start_col;
  bool ignore;
  ExpectedFailure::Kind expected;
  CaseKind kind;
};

// The row of the declared case `name`; fails the case when there is none.
const CaseDescriptor& declared_row(std::string_view name) {
  for (const CaseDescriptor* row : declared_cases()) {
    if (row->name == name) return *row;
  }
  // Failing raises, so control does not reach the end of the function without a row to return.
  fail("no case is declared as " + std::string(name));
}

// Runs the plain body of a declared row as a case's body runs.
std::optional<RaisedReport> ending_of_row(const CaseDescriptor& row) {
  return testing_support::case_ending_of([&] {
    // A row of the wrong kind must not look like a passing body: the other two handlers fail, and
    // that message becomes the ending the caller examines.
    row.entry.visit([](PlainBody body) { body.call(); }, [](PlainBodyWith) { fail("a body with a context"); },
                    [](BenchmarkBody) { fail("a benchmark body"); });
  });
}

RUNNER_CASE(declared_cases_form_a_table_sorted_by_name_with_their_own_positions_and_attributes) {
  // Listed in name order, not in the order of declaration above, because the loop compares this
  // list with consecutive rows of the sorted table.
  const std::vector<DeclaredRow> expected{
      {"declared_cases_sample_alpha", kAlphaLine, 13, true, ExpectedFailure::Kind::None, CaseKind::Unit},
      {"declared_cases_sample_beta", kBetaLine, 13, false, ExpectedFailure::Kind::None, CaseKind::Unit},
      {"declared_cases_sample_check", kCheckLine, 13, false, ExpectedFailure::Kind::Containing, CaseKind::Unit},
      {"declared_cases_sample_gamma", kGammaLine, 15, false, ExpectedFailure::Kind::Containing,
       CaseKind::Integration},
  };
  const CaseTable table = declared_cases();
  // The rows of this file stand next to each other, in name order, among
  // the cases of the whole program.
  std::size_t first = 0;
  while (first < table.size() && table[first]->name != expected[0].name) ++first;
  // When alpha is absent the search stops at table.size(), and adding four goes past it, so this
  // has to be checked before the table is indexed below.
  RUNNER_CHECK_LE(first + expected.size(), table.size(), "the sample cases are not all declared");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const CaseDescriptor& row = *table[first + i];
    const DeclaredRow& want = expected[i];
    auto name = note(want.name);
    RUNNER_EXPECT_EQ(row.name, want.name);
    RUNNER_EXPECT_EQ(row.source_path, __FILE__);
    RUNNER_EXPECT_EQ(row.start_line, want.line);
    RUNNER_EXPECT_EQ(row.end_line, want.line);
    RUNNER_EXPECT_EQ(row.start_col, want.start_col);
    // The end is one past the last character: beta's name has 26, so it runs from column 13 to 39.
    RUNNER_EXPECT_EQ(row.end_col, want.start_col + want.name.size());
    RUNNER_EXPECT_EQ(row.ignore, want.ignore);
    RUNNER_EXPECT_EQ(row.expected_failure.kind, want.expected);
    RUNNER_EXPECT_EQ(row.case_kind, want.kind);
    RUNNER_EXPECT_EQ(row.entry.kind(), CaseEntry::Kind::PlainCase);
    RUNNER_EXPECT(!row.expects_build_failure);
    RUNNER_EXPECT(!row.build_only);
  }
  // This covers the whole program's table, not just the samples. The comparison is strict, so two
  // equal neighbouring names would fail as well.
  for (std::size_t i = 1; i < table.size(); ++i) {
    RUNNER_EXPECT_LT(table[i - 1]->name, table[i]->name, "the declared cases are not in name order");
  }
  // The offsets from first follow name order: 0 is alpha, 1 beta, 2 check and 3 gamma.
  RUNNER_EXPECT_EQ(table[first]->ignore_message, std::optional<std::string_view>("waits for a fix"));
  RUNNER_EXPECT_EQ(table[first + 1]->ignore_message, std::nullopt);
  RUNNER_EXPECT_EQ(std::string_view(table[first + 2]->expected_failure.text), "1 + 1 is not 3");
  RUNNER_EXPECT_EQ(std::string_view(table[first + 3]->expected_failure.text), "boom");
  // The same table on every call.
  RUNNER_EXPECT_EQ(static_cast<const void*>(declared_cases().data()), static_cast<const void*>(table.data()));
}

RUNNER_CASE(declared_cases_entry_runs_the_declared_body) {
  // Beta may already have run as a case of its own, so the test expects one more run than before
  // rather than a count of one.
  const int before = beta_runs;
  const std::optional<RaisedReport> ending = ending_of_row(declared_row("declared_cases_sample_beta"));
  expect(!ending.has_value(), ending ? ending->message : "");
  RUNNER_EXPECT_EQ(beta_runs, before + 1);
}

RUNNER_CASE(declared_cases_failed_check_fails_the_case_at_the_line_and_column_of_the_call) {
  const std::optional<RaisedReport> ending = ending_of_row(declared_row("declared_cases_sample_check"));
  RUNNER_CHECK(ending && ending->position);
  RUNNER_EXPECT_EQ(ending->message, "1 + 1 is not 3");
  RUNNER_EXPECT_EQ(std::string_view(ending->position->file), __FILE__);
  // Running the row above has just set check_line; read any earlier, it could still be zero.
  RUNNER_EXPECT_EQ(ending->position->line, check_line);
  // The column std::source_location gives for the call: that of its opening
  // parenthesis, the 39th character of the line.
  RUNNER_EXPECT_EQ(ending->position->column, 39u);
}

RUNNER_CASE(declared_cases_check_that_holds_returns_and_fail_always_raises) {
  std::uint32_t fail_line = 0;
  const std::optional<RaisedReport> ending = testing_support::case_ending_of([&] {
    // If a check that holds raised after all, the ending would say "unused" instead of "stopped".
    check(true, "unused");
    fail_line = __LINE__; fail("stopped");
  });
  RUNNER_CHECK(ending && ending->position);
  RUNNER_EXPECT_EQ(ending->message, "stopped");
  RUNNER_EXPECT_EQ(ending->position->line, fail_line);
  // The opening parenthesis after fail is the 31st character of its line, counting the four spaces
  // of indentation.
  RUNNER_EXPECT_EQ(ending->position->column, 31u);
}

CaseDescriptor named(std::string_view name, std::uint64_t line, std::string_view file = "src/cases.cpp") {
  CaseDescriptor row;
  row.name = name;
  row.source_path = file;
  row.start_line = line;
  row.start_col = 13;
  return row;
}

RUNNER_CASE(sorted_case_table_orders_names_by_their_bytes) {
  // The first bytes are 0x5A for Z, 0x61 for a and 0xC3 for the accented letter, so upper case
  // comes first and the accented name last. Comparing them as signed values would put 0xC3 in
  // front. The pair "ab" and "abc" shows that a prefix precedes the longer name.
  const CaseDescriptor lower = named("abc", 1), upper = named("Zed", 2), accented = named("\xc3\xa9t\xc3\xa9", 3),
                       prefix = named("ab", 4);
  const auto sorted = sorted_case_table({{&accented, ""}, {&lower, ""}, {&prefix, ""}, {&upper, ""}});
  RUNNER_CHECK_EQ(sorted.refusal, "");
  std::vector<std::string_view> names;
  for (const CaseDescriptor* row : sorted.cases) names.push_back(row->name);
  RUNNER_EXPECT_EQ(names, (std::vector<std::string_view>{"Zed", "ab", "abc", "\xc3\xa9t\xc3\xa9"}));
}

RUNNER_CASE(sorted_case_table_refuses_repeated_names_saying_where_which_units_and_how_to_resolve) {
  const CaseDescriptor first = named("twice", 7), other = named("other", 9), second = named("twice", 12);
  const CaseDescriptor in_header = named("shared", 4, "src/shared.hpp"), third = named("twice", 20);
  // Two rows of one table take their position from the same macro, so name and position are both
  // equal here.
  const CaseDescriptor row_a = named("sums::small", 5), row_b = named("sums::small", 5);
  const std::string rename =
      "  to resolve it, rename one of them, or declare the case in one source file only (a case declared in a "
      "header is declared again by every source file that includes it)";
  struct Case {
    const char* label;
    // The qualified name is needed: plain DeclaredRow would find the struct of expected values in
    // this unnamed namespace instead of the type sorted_case_table takes.
    std::vector<::runner::DeclaredRow> rows;
    std::string message;
  };
  // An empty unit leaves out the line about translation units, as the first entry shows. In the
  // last entry "twice" is declared first, yet "sums::small" is reported first, so repeated names
  // are listed in name order.
  const std::vector<Case> cases{
      {"two places, units unknown",
       {{&first, ""}, {&other, ""}, {&second, ""}},
       "the case name 'twice' is declared twice, at src/cases.cpp:7:13 and at src/cases.cpp:12:13\n" + rename},
      {"a header included by two units",
       {{&in_header, "src/one.cpp"}, {&in_header, "src/two.cpp"}},
       "the case name 'shared' is declared twice, at src/shared.hpp:4:13 and at src/shared.hpp:4:13\n"
       "  by the translation units src/one.cpp and src/two.cpp, in that order\n" + rename},
      {"two rows of one table",
       {{&row_a, "src/cases.cpp"}, {&row_b, "src/cases.cpp"}},
       "the case name 'sums::small' is declared twice, at src/cases.cpp:5:13 and at src/cases.cpp:5:13\n"
       "  both by the translation unit src/cases.cpp\n"
       "  to resolve it, give every row of the table, or every type of the typed case, a name of its own"},
      {"three places and a second repeated name",
       {{&first, "src/cases.cpp"}, {&row_a, "src/cases.cpp"}, {&second, "src/cases.cpp"},
        {&row_b, "src/cases.cpp"}, {&third, "src/cases.cpp"}},
       "the case name 'sums::small' is declared twice, at src/cases.cpp:5:13 and at src/cases.cpp:5:13\n"
       "  both by the translation unit src/cases.cpp\n"
       "  to resolve it, give every row of the table, or every type of the typed case, a name of its own\n"
       "the case name 'twice' is declared 3 times, at src/cases.cpp:7:13, at src/cases.cpp:12:13 and at "
       "src/cases.cpp:20:13\n"
       "  all by the translation unit src/cases.cpp\n"
       "  to resolve it, rename all but one of them, or declare the case in one source file only (a case declared "
       "in a header is declared again by every source file that includes it)"},
  };
  for (const Case& c : cases) {
    auto label = note(c.label);
    const auto sorted = sorted_case_table(c.rows);
    RUNNER_EXPECT_EQ(sorted.refusal, c.message);
    // A refusal comes with no cases at all, not even those whose names are unique, such as
    // "other".
    RUNNER_EXPECT(sorted.cases.empty());
  }
}

RUNNER_CASE(sorted_case_table_refuses_names_with_control_characters_naming_each_declaration) {
  const std::string resolve =
      "  to resolve it, name the case without control characters (a line break, a tab): a case's name is one line "
      "of text";
  const CaseDescriptor line_break = named("rows::two\nlines", 5), tab = named("rows::a\tb", 5);
  // The length is given because the text ends in a null byte, which would otherwise cut the view
  // at nine bytes. A backslash followed by r stands next to a real carriage return, so the escaped
  // forms \\r and \r must stay distinct. The bytes C2 85 form the single control character U+0085.
  const CaseDescriptor others = named(std::string_view("c\\r\r\x01\x1f\x7f\xc2\x85\0", 10), 8);
  const CaseDescriptor twice = named("twice", 7), again = named("twice", 12), plain = named("plain", 3);
  struct Case {
    const char* label;
    std::vector<::runner::DeclaredRow> rows;
    std::string message;
  };
  // In the last entry the tab is declared before the line break and is reported before it,
  // although both come after the first "twice". The repeated name follows them, so one refusal
  // gathers both sorts of problem.
  const std::vector<Case> cases{
      {"a line break among good names",
       {{&plain, ""}, {&line_break, ""}},
       "the case name 'rows::two\\nlines' declared at src/cases.cpp:5:13 holds a control character\n" + resolve},
      {"every control character escaped, the backslash too",
       {{&others, ""}},
       "the case name 'c\\\\r\\r\\u{1}\\u{1f}\\u{7f}\\u{85}\\u{0}' declared at src/cases.cpp:8:13 holds a control "
       "character\n" + resolve},
      {"in declaration order, before a repeated name",
       {{&twice, ""}, {&tab, ""}, {&again, ""}, {&line_break, ""}},
       "the case name 'rows::a\\tb' declared at src/cases.cpp:5:13 holds a control character\n" + resolve +
           "\nthe case name 'rows::two\\nlines' declared at src/cases.cpp:5:13 holds a control character\n" +
           resolve +
           "\nthe case name 'twice' is declared twice, at src/cases.cpp:7:13 and at src/cases.cpp:12:13\n"
           "  to resolve it, rename one of them, or declare the case in one source file only (a case declared in a "
           "header is declared again by every source file that includes it)"},
  };
  for (const Case& c : cases) {
    auto label = note(c.label);
    const auto sorted = sorted_case_table(c.rows);
    RUNNER_EXPECT_EQ(sorted.refusal, c.message);
    RUNNER_EXPECT(sorted.cases.empty());
  }
  // Text that is not well-formed UTF-8 holds no control character.
  const CaseDescriptor ill_formed = named("bytes::\xff\x85", 9);
  // The byte 85 means U+0085 just when C2 precedes it; after FF it is a stray byte, so the name is
  // accepted and the refusal stays empty.
  RUNNER_EXPECT_EQ(sorted_case_table({{&ill_formed, ""}}).refusal, "");
}

}  // namespace
}  // namespace runner
