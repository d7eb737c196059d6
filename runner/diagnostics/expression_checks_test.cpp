// The macro forms of the checks: each quotes its call as written on the line
// after the first of its function form's message, tests as that form does,
// and fails where the macro is written.
#include "runner/expression_checks.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

// Gives the quoted calls an operand whose source text differs from its value: Factorial(3) is
// quoted as written and shown as 6. Anything up to 1 gives 1, and 13 would already overflow a
// 32-bit int.
int Factorial(int n) { return n <= 1 ? 1 : n * Factorial(n - 1); }

// Two template parameters put a comma outside any parentheses, where the preprocessor splits macro
// arguments. A check given pick<int, 2>() must join the pieces again, both to evaluate the call
// and to quote it.
template <class T, int N>
T pick() {
  return T{N};
}

// Expands to a value unlike its name, so a quote taken after expansion would read 7 where the
// table expects SEVEN.
#define SEVEN 7

// Gives the whole message of the case `call` runs in, soft failures included, or nothing when it
// passes.
std::optional<std::string> failure_of(const std::function<void()>& call) {
  const std::optional<RaisedReport> ending = testing_support::case_ending_of(call);
  if (!ending) return std::nullopt;
  return ending->message;
}

// A check's call, and the message its case fails with (nothing: it passes).
struct MessageRow {
  // Holds lambdas without captures, so what the rows share has to be at namespace scope.
  void (*call)();
  std::optional<std::string> message;
};

// Negative, so that `x > 0` is false, while in `x<0 && 1 < x` the first half holds and the second
// fails.
const int x = -2;

// The quote keeps the source's own spacing, as in `x<0 && 1 < x`, and a text argument appears
// twice: after the head as plain text, and in the quote with its quotation marks. Multi-line
// operands are quoted with their escapes, so the expression stays on one line. RUNNER_CHECK_GE(-1,
// 0u) fails because the values are compared; the built-in >= would turn -1 into 4294967295 and
// pass.
RUNNER_TABLE_CASE(
    expression_checks_fail_with_the_call_quoted_after_the_first_line, MessageRow,
    {{"eq",
      {[] { RUNNER_CHECK_EQ(Factorial(3), 7); },
       "assertion `left == right` failed\n  expression: RUNNER_CHECK_EQ(Factorial(3), 7)\n  left: 6\n"
       " right: 7"}},
     {"condition_needs_no_message",
      {[] { RUNNER_CHECK(x > 0); }, "assertion failed\n  expression: RUNNER_CHECK(x > 0)"}},
     {"condition_quoted_with_its_comparison_as_written",
      {[] { RUNNER_CHECK(x<0 && 1 < x); }, "assertion failed\n  expression: RUNNER_CHECK(x<0 && 1 < x)"}},
     {"text_after_the_head_and_quoted",
      {[] { RUNNER_CHECK_NE(Factorial(2), 2, "twice"); },
       "assertion `left != right` failed: twice\n  expression: RUNNER_CHECK_NE(Factorial(2), 2, \"twice\")\n"
       "  left: 2\n right: 2"}},
     {"commas_inside_a_template",
      {[] { RUNNER_CHECK_EQ(pick<int, 2>(), 3); },
       "assertion `left == right` failed\n  expression: RUNNER_CHECK_EQ(pick<int, 2>(), 3)\n  left: 2\n"
       " right: 3"}},
     {"condition_with_commas_inside_a_template",
      {[] { RUNNER_CHECK(pick<int, 2>() == 3); }, "assertion failed\n  expression: RUNNER_CHECK(pick<int, 2>() == 3)"}},
     {"macros_in_the_arguments_are_quoted_unexpanded",
      {[] { RUNNER_CHECK_LT(SEVEN, 1); },
       "assertion `left < right` failed\n  expression: RUNNER_CHECK_LT(SEVEN, 1)\n  left: 7\n right: 1"}},
     {"le",
      {[] { RUNNER_CHECK_LE(2, 1); },
       "assertion `left <= right` failed\n  expression: RUNNER_CHECK_LE(2, 1)\n  left: 2\n right: 1"}},
     {"gt",
      {[] { RUNNER_CHECK_GT(1, 2); },
       "assertion `left > right` failed\n  expression: RUNNER_CHECK_GT(1, 2)\n  left: 1\n right: 2"}},
     {"ge_by_value_across_signedness",
      {[] { RUNNER_CHECK_GE(-1, 0u); },
       "assertion `left >= right` failed\n  expression: RUNNER_CHECK_GE(-1, 0u)\n  left: -1\n right: 0"}},
     {"near",
      {[] { RUNNER_CHECK_NEAR(1.0, 1.5, 0.25); },
       "assertion `|left - right| <= tolerance` failed\n  expression: RUNNER_CHECK_NEAR(1.0, 1.5, 0.25)\n"
       "  left: 1\n right: 1.5\n  tolerance: 0.25"}},
     {"contains",
      {[] { RUNNER_CHECK_CONTAINS(std::vector<int>{1, 2}, 3); },
       "assertion `left contains right` failed\n  expression: RUNNER_CHECK_CONTAINS(std::vector<int>{1, 2}, "
       "3)\n  left: [1, 2]\n right: 3"}},
     {"throws",
      {[] { RUNNER_CHECK_THROWS(std::invalid_argument, [] {}, "", "parse"); },
       "expected an exception of type std::invalid_argument: parse\n  expression: "
       "RUNNER_CHECK_THROWS(std::invalid_argument, [] {}, \"\", \"parse\")\n  but: nothing was thrown"}},
     {"text_diff_follows_as_in_the_function_form",
      {[] { RUNNER_CHECK_EQ(std::string("a\nB\n"), "a\nb\n"); },
       "assertion `left == right` failed\n  expression: RUNNER_CHECK_EQ(std::string(\"a\\nB\\n\"), "
       "\"a\\nb\\n\")\n  left: \"a\\nB\\n\"\n right: \"a\\nb\\n\"\n@@ -1,2 +1,2 @@\n a\n-b\n+B"}},
     {"passing_checks_return",
      {[] {
         // One row runs all the passing calls, so an empty result shows that none of them recorded
         // anything, soft forms included.
         RUNNER_CHECK(x < 0);
         RUNNER_CHECK_EQ(Factorial(3), 6);
         RUNNER_CHECK_NE(1, 2);
         RUNNER_CHECK_LT(pick<int, 1>(), 2);
         RUNNER_CHECK_LE(2, 2);
         RUNNER_CHECK_GT(3, 2);
         RUNNER_CHECK_GE(3, 3);
         // The difference is exactly 0.25, a value binary floating point holds without rounding,
         // so this checks that the bound itself passes.
         RUNNER_CHECK_NEAR(1.0, 1.25, 0.25);
         RUNNER_CHECK_CONTAINS(std::string("hello"), "ell");
         RUNNER_CHECK_THROWS(std::runtime_error, [] { throw std::runtime_error("bad"); }, "bad");
         RUNNER_EXPECT(true);
         RUNNER_EXPECT_EQ(1, 1);
       },
       std::nullopt}}}) {
  // A byte-for-byte comparison, so the place of the expression line, between the head and the
  // operands, is checked along with its text.
  RUNNER_EXPECT_EQ(failure_of(row.call), row.message);
}

// Two soft failures and then a hard one in a single body, to check both how far the body runs and
// how the three failures are joined into one report.
RUNNER_CASE(expression_checks_hard_forms_end_the_body_soft_forms_go_on) {
  int reached = 0;
  // Counted from this line, so lines added or removed between here and the first check break it.
  // The later checks are two and four lines further on.
  const int first_line = __LINE__ + 3;  // the line of RUNNER_EXPECT_EQ below
  const std::optional<RaisedReport> ending = testing_support::case_ending_of([&reached] {
    ++reached;
    RUNNER_EXPECT_EQ(Factorial(3), 7);
    ++reached;
    RUNNER_EXPECT(x > 0);
    ++reached;
    // Factorial(1) is 1 and 1 > 1 is false, so this hard form throws and the increment after it
    // does not run.
    RUNNER_CHECK_GT(Factorial(1), 1);
    ++reached;
  });
  // One increment before the first check and one after each soft failure make 3; a 4 would mean
  // that the hard form had returned.
  RUNNER_EXPECT_EQ(reached, 3);
  RUNNER_CHECK(ending);
  const std::string file = __FILE__;
  // The first message stands without a position, since the report carries that one itself. Each
  // later message is headed by its own "at" line, whose column 5 is the macro's first letter after
  // four spaces.
  RUNNER_EXPECT_EQ(ending->message,
                   "assertion `left == right` failed\n  expression: RUNNER_EXPECT_EQ(Factorial(3), 7)\n"
                   "  left: 6\n right: 7\nat " + file + ":" + std::to_string(first_line + 2) +
                       ":5:\nassertion failed\n  expression: RUNNER_EXPECT(x > 0)\nat " + file + ":" +
                       std::to_string(first_line + 4) +
                       ":5:\nassertion `left > right` failed\n  expression: RUNNER_CHECK_GT(Factorial(1), "
                       "1)\n  left: 1\n right: 1");
  // Ends the body when there is no position, so the next line may dereference it.
  RUNNER_CHECK(ending->position);
  // The report takes the position of the first failure, not that of the hard one that ended the
  // body.
  RUNNER_EXPECT_EQ(ending->position->line, static_cast<std::uint32_t>(first_line));
}

// Covers the soft forms the case above leaves out, with operands that make each of them fail.
RUNNER_CASE(expression_checks_every_other_soft_form_records_and_goes_on) {
  int reached = 0;
  const std::optional<std::string> message = failure_of([&reached] {
    RUNNER_EXPECT_NE(1, 1);
    RUNNER_EXPECT_LT(2, 1);
    RUNNER_EXPECT_LE(2, 1);
    RUNNER_EXPECT_GT(1, 2);
    RUNNER_EXPECT_GE(1, 2);
    RUNNER_EXPECT_NEAR(1.0, 2.0, 0.5);
    RUNNER_EXPECT_CONTAINS(std::string("abc"), "d");
    RUNNER_EXPECT_THROWS(std::logic_error, [] {});
    // Reached only if all eight checks returned, so a single counter at the end is enough.
    ++reached;
  });
  RUNNER_EXPECT_EQ(reached, 1);
  RUNNER_CHECK(message);
  for (const char* quoted :
       {"RUNNER_EXPECT_NE(1, 1)", "RUNNER_EXPECT_LT(2, 1)", "RUNNER_EXPECT_LE(2, 1)", "RUNNER_EXPECT_GT(1, 2)",
        "RUNNER_EXPECT_GE(1, 2)", "RUNNER_EXPECT_NEAR(1.0, 2.0, 0.5)", "RUNNER_EXPECT_CONTAINS(std::string(\"abc\"), \"d\")",
        "RUNNER_EXPECT_THROWS(std::logic_error, [] {})"}) {
    // The line breaks on both sides make the quote match a whole line, not a part of a longer one.
    // The quote is also this check's text, so a failure names the form that is absent.
    RUNNER_EXPECT_NE(message->find(std::string("\n  expression: ") + quoted + "\n"), std::string::npos, quoted);
  }
}

}  // namespace
}  // namespace runner
