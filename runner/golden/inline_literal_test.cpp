/*
 * Tests the two functions that inline golden values rest on: literal_for, which spells a value as
 * a C++ literal, and find_call_literal, which finds a call's literal in source text and decodes
 * it. The first case feeds the output of one into the other, so both must agree on the escapes and
 * delimiters in its rows. The others give find_call_literal hand-written source and compare the
 * value, the span or the error it returns.
 */
#include "runner/golden/inline_literal.hpp"

#include "runner/expression_checks.hpp"

#include <string>
#include <vector>

namespace runner::golden {
namespace {

using namespace std::string_literals;

RUNNER_CASE(literal_for_picks_a_raw_string_with_a_free_delimiter_else_escapes) {
  struct Row {
    std::string value;
    std::string literal;
  };
  // The delimiter grows only as far as needed: a value holding )" rules out the empty one, and one
  // that also holds )x" rules out x, which leaves x1. The NUL row is split in two so that the 7
  // does not join the octal escape, and has the s suffix because a std::string made from a plain
  // char pointer would end at the NUL. Its expected \0007 is \000 followed by the digit 7.
  const std::vector<Row> rows = {
      {"", R"--(R"()")--"},
      {"two\nlines\n", "R\"(two\nlines\n)\""},
      {"tab\tquote\" back\\slash é", "R\"(tab\tquote\" back\\slash é)\""},
      {R"-(ends with )")-", R"--(R"x(ends with )")x")--"},
      {R"-(both )" and )x")-", R"--(R"x1(both )" and )x")x1")--"},
      // A lone ) and a ")" that is not )delim" need no delimiter.
      {"f(x) \"y\"", R"--(R"(f(x) "y")")--"},
      {"crlf\r\n", R"("crlf\r\n")"},
      {"nul\0"
       "7"s,
       R"("nul\0007")"},
      {"bell\a\x7f", R"("bell\007\177")"},
      {"ill-formed \xff\xfe and \"q\"", R"("ill-formed \377\376 and \"q\"")"},
  };
  for (const Row& row : rows) {
    const std::string literal = literal_for(row.value);
    RUNNER_EXPECT_EQ(literal, row.literal);
    // The literal reads back as the value.
    const LiteralSpan read = find_call_literal("f(v, " + literal + ");", 1, 2);
    // Column 2 of the wrapping call is its opening parenthesis.
    RUNNER_EXPECT_EQ(read.error, "", literal);
    RUNNER_EXPECT_EQ(read.value, row.value, literal);
  }
}

RUNNER_CASE(find_call_literal_takes_the_second_argument_after_a_balanced_first_one) {
  struct Row {
    std::string source;
    std::uint32_t line;
    std::uint32_t column;
    std::string value;
  };
  const std::vector<Row> rows = {
      // The column at the parenthesis, or at the name before it.
      {"  check(f(a, b), \"x\");", 1, 8, "x"},
      {"  runner::golden::check(f(a, b), \"x\");", 1, 3, "x"},
      // Brackets, commas, quotes and parentheses inside the first argument.
      {"check(g(\",)\", ')', 1'000, v[1, 2], {3, 4}, R\"y()\",)y\"), \"x\")", 1, 6, "x"},
      // Comments and line breaks around the arguments.
      {"check(v /* , */, // )\n  \"x\" /* a */ , more)", 1, 6, "x"},
      // Adjacent literals, escapes, a raw string over lines, a splice.
      {"a(); check(v, \"one\\n\"\n  \"two\\t\\x41\\101\\u00e9\"\n  R\"d(\nthree)\")d\");", 1, 11,
       "one\ntwo\tAA\xc3\xa9\nthree)\""},
      {"x\ncheck(v, \"sp\\\nliced\");", 2, 6, "spliced"},
      // A raw string of a file with CR LF line ends holds line feeds.
      {"check(v, R\"(a\r\nb)\");\r\n", 1, 6, "a\nb"},
  };
  for (const Row& row : rows) {
    const LiteralSpan span = find_call_literal(row.source, row.line, row.column);
    RUNNER_EXPECT_EQ(span.error, "", row.source);
    RUNNER_EXPECT_EQ(span.value, row.value, row.source);
  }
}

RUNNER_CASE(find_call_literal_the_span_covers_the_literals_alone) {
  const std::string source = "check(v,  \"a\" \"b\"  );";
  const LiteralSpan span = find_call_literal(source, 1, 6);
  // The span runs from byte 10 to byte 17: the space between the literals belongs to it, the
  // spaces around them do not, so a replacement keeps the call's spacing.
  RUNNER_EXPECT_EQ(source.substr(span.begin, span.end - span.begin), "\"a\" \"b\"");
}

RUNNER_CASE(find_call_literal_says_why_there_is_no_literal) {
  struct Row {
    std::string source;
    std::uint32_t line;
    std::uint32_t column;
    std::string error;
  };
  // A literal at the start of the argument is not enough: what follows it must end the argument,
  // so "x" + s and "x"sv are refused. In the last row the only closing parenthesis belongs to f,
  // which leaves the outer call open.
  const std::vector<Row> rows = {
      {"check(v, \"x\");", 2, 1, "the file has no line 2"},
      {"check(v, \"x\");", 1, 40, "the file has no line 1, column 40"},
      {"x = 1; check(v, \"x\");", 1, 1, "there is no call at line 1, column 1"},
      {"check(v);", 1, 6, "the call has no second argument (the call at line 1, column 6)"},
      {"check(v, expected);", 1, 6, "the second argument of the call at line 1, column 6 is not a string literal"},
      {"check(v, \"x\" + s);", 1, 6, "the second argument of the call at line 1, column 6 is not a string literal"},
      {"check(v, \"x\"sv);", 1, 6, "the second argument of the call at line 1, column 6 is not a string literal"},
      {"check(v, u8\"x\");", 1, 6,
       "the second argument of the call at line 1, column 6 is not a string literal without an encoding prefix"},
      {"check(v, \"x\\q\");", 1, 6, "the escape \\q is not understood (the call at line 1, column 6)"},
      {"check(v, R\"(x\");", 1, 6, "a raw string does not end (the call at line 1, column 6)"},
      {"check(f(v, \"x\");", 1, 6, "the call's argument list does not end (the call at line 1, column 6)"},
  };
  for (const Row& row : rows) {
    RUNNER_EXPECT_EQ(find_call_literal(row.source, row.line, row.column).error, row.error, row.source);
  }
}

}  // namespace
}  // namespace runner::golden
