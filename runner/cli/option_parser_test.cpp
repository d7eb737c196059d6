/*
 * Checks the option parser from the outside: which command lines it accepts, which message rejects
 * the others, how queries answer, which misuse stops the process and how the help is laid out. The
 * two grammar tables share one path: parse_line builds the sample set, parses the row's arguments
 * and folds the outcome into one string, so a row needs only arguments and the expected text. The
 * registration checks add one bad option to that same sample set, while the help checks build a
 * set from each row. A change to the sample set can therefore shift expected results in several
 * tables.
 */
#include "runner/cli/option_parser.hpp"

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "runner/death_checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

// A small set shaped like the runner's: flags with and without a short name,
// single-value options with a long name, with a short name only, and a
// repeatable one. `list` is registered before `exact` on purpose.
OptionSet sample_set() {
  // Registration order decides expected texts below: describe prints in this order, and the
  // repetition check names the first repeated option in it. With `list` ahead of `exact`, a line
  // that repeats both, `exact` first, must still name 'list'.
  OptionSet set;
  set.register_option({"", "list", "", "List", ValueKind::Flag});
  set.register_option({"h", "help", "", "Help", ValueKind::Flag});
  set.register_option({"", "exact", "", "Exact", ValueKind::Flag});
  set.register_option({"", "test-threads", "n", "Threads", ValueKind::Single});
  set.register_option({"", "skip", "F", "Skip", ValueKind::Repeatable});
  set.register_option({"q", "quiet", "", "Quiet", ValueKind::Flag});
  set.register_option({"", "format", "F", "Format", ValueKind::Single});
  set.register_option({"Z", "", "opts", "Unstable", ValueKind::Single});
  return set;
}

// The parse result as one line: every present option by primary name in
// registration order (with its values), then the free arguments.
std::string describe(const OptionSet& set, const ParsedArguments& parsed) {
  std::string text;
  for (const OptionSpec& spec : set.options()) {
    // An option without a long name is asked for by its short one. "Z" is one byte, so the query
    // takes it as a short name, while "quiet" is looked up as a long name.
    std::string_view name = spec.long_form.empty() ? spec.short_form : spec.long_form;
    if (!parsed.is_present(name)) continue;
    text += name;
    // A flag carries only an empty value, so printing it would add a meaningless "=". For the
    // other kinds the "=" always appears, which makes an empty value visible: `--format=` becomes
    // "format= ".
    if (spec.value_kind != ValueKind::Flag) {
      text += '=';
      std::vector<std::string> values = parsed.all_values(name);
      // The comma goes before every value but the first, so an empty last value still shows: a, b
      // and "" give "a,b,".
      for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
    }
    text += ' ';
  }
  text += "free:";
  // The brackets keep an empty free argument visible and show where each one ends: "-" and "" give
  // "[-][]".
  for (const std::string& free : parsed.free_arguments()) text += "[" + free + "]";
  return text;
}

// One command line, without the program's name, and the single line that parse_line must make of
// it.
struct GrammarRow {
  std::vector<std::string> arguments;
  std::string expected;  // describe() of the result, or the failure message
};

// The parse as one line: describe() of the arguments, or the failure message.
std::string parse_line(const std::vector<std::string>& arguments) {
  // The set is built anew for each call and handed to both the parser and describe, so the names
  // asked for are the ones that were registered.
  OptionSet set = sample_set();
  Result<ParsedArguments, ArgumentError> result = parse_arguments(set, arguments);
  return result ? describe(set, *result) : result.error().message;
}

// Options print in registration order, not argument order, so `-qh` yields "help quiet". A value
// option without an attached value takes the next argument whatever it looks like, even `--list`
// or `--`. In the short form everything after the letter is the value, so `-Z=x` carries "=x" and
// prints as "Z==x", whereas the long form drops the first "=" only.
RUNNER_TABLE_CASE(option_parser_accepts, GrammarRow,
                  {{"nothing", {{}, "free:"}},
                   {"long_flag", {{"--list"}, "list free:"}},
                   {"short_cluster", {{"-qh"}, "help quiet free:"}},
                   {"double_dash_one_byte_is_short", {{"--h"}, "help free:"}},
                   {"long_z_attached", {{"--Z=unstable-options"}, "Z=unstable-options free:"}},
                   {"short_z_attached", {{"-Zunstable-options"}, "Z=unstable-options free:"}},
                   {"short_z_separate", {{"-Z", "unstable-options"}, "Z=unstable-options free:"}},
                   {"z_ending_a_cluster", {{"-qZunstable-options"}, "quiet Z=unstable-options free:"}},
                   {"short_value_keeps_equals", {{"-Z=x"}, "Z==x free:"}},
                   {"cluster_value_from_next", {{"-qZ", "x"}, "quiet Z=x free:"}},
                   {"value_that_looks_like_an_option", {{"--test-threads", "--list"}, "test-threads=--list free:"}},
                   {"value_that_is_the_terminator", {{"--skip", "--"}, "skip=-- free:"}},
                   {"long_value_keeps_equals", {{"--format=a=b"}, "format=a=b free:"}},
                   {"repeatable_collects_all", {{"--skip", "a", "--skip=b", "--skip="}, "skip=a,b, free:"}},
                   {"empty_attached_value", {{"--format="}, "format= free:"}},
                   {"free_around_options", {{"a", "--list", "b"}, "list free:[a][b]"}},
                   {"terminator_makes_rest_free", {{"--", "-x", "--list"}, "free:[-x][--list]"}},
                   {"lone_dash_and_empty_are_free", {{"-", ""}, "free:[-][]"}},
                   {"option_after_terminator_is_free", {{"--list", "--", "--list"}, "list free:[--list]"}}}) {
  RUNNER_EXPECT_EQ(parse_line(row.arguments), row.expected);
}

// A message shows the name without dashes. An unknown name appears as typed up to any "=", but a
// repeated option appears under its long name if it has one, so `-q -q` reports 'quiet'. `-list`
// is read as a cluster and fails at its first letter, 'l'. A character outside ASCII in a cluster
// is reported whole, both bytes of it, not as a lone byte.
RUNNER_TABLE_CASE(
    option_parser_rejects_with_message, GrammarRow,
    {{"long_prefix", {{"--lis"}, "Unrecognized option: 'lis'"}},
     {"long_wrong_case", {{"--LIST"}, "Unrecognized option: 'LIST'"}},
     {"single_dash_long_name", {{"-list"}, "Unrecognized option: 'l'"}},
     {"unknown_with_value", {{"--bogus=1"}, "Unrecognized option: 'bogus'"}},
     {"unknown_one_byte_long", {{"--x"}, "Unrecognized option: 'x'"}},
     {"empty_long_name", {{"--=1"}, "Unrecognized option: ''"}},
     {"unknown_in_cluster", {{"-qx"}, "Unrecognized option: 'x'"}},
     {"non_ascii_in_cluster", {{"-q\xC3\xA9"}, "Unrecognized option: '\xC3\xA9'"}},
     {"flag_with_value", {{"--list=yes"}, "Option 'list' does not take an argument"}},
     {"flag_with_empty_value", {{"--list="}, "Option 'list' does not take an argument"}},
     {"short_as_long_with_value", {{"--h=1"}, "Option 'h' does not take an argument"}},
     {"long_value_missing", {{"--test-threads"}, "Argument to option 'test-threads' missing"}},
     {"short_value_missing", {{"-Z"}, "Argument to option 'Z' missing"}},
     {"z_as_long_value_missing", {{"--Z"}, "Argument to option 'Z' missing"}},
     {"cluster_value_missing", {{"-qZ"}, "Argument to option 'Z' missing"}},
     {"short_flag_twice", {{"-q", "-q"}, "Option 'quiet' given more than once"}},
     {"short_and_long_twice", {{"-q", "--quiet"}, "Option 'quiet' given more than once"}},
     {"flag_twice_in_cluster", {{"-qq"}, "Option 'quiet' given more than once"}},
     {"help_twice", {{"-h", "-h"}, "Option 'help' given more than once"}},
     {"value_option_twice", {{"-Z", "a", "-Zb"}, "Option 'Z' given more than once"}},
     {"long_value_option_twice", {{"--format", "a", "--format=b"}, "Option 'format' given more than once"}},
     // Repetition is judged after the whole list: a later grammar failure
     // wins, and the first repeated option in registration order is named.
     {"grammar_failure_beats_repetition", {{"--list", "--list", "--bogus"}, "Unrecognized option: 'bogus'"}},
     {"flag_value_beats_repetition", {{"--list", "--list", "--list=1"}, "Option 'list' does not take an argument"}},
     {"missing_value_beats_repetition", {{"-q", "-q", "--test-threads"}, "Argument to option 'test-threads' missing"}},
     {"first_repeated_in_registration_order",
      {{"--exact", "--exact", "--list", "--list"}, "Option 'list' given more than once"}}}) {
  RUNNER_EXPECT_EQ(parse_line(row.arguments), row.expected);
}

RUNNER_CASE(option_parser_queries_find_an_option_by_either_name) {
  OptionSet set = sample_set();
  // `--skip` is given twice so that first_value and all_values must differ: the first answers "a",
  // the second both values in argument order.
  auto result = parse_arguments(set, {"--quiet", "--skip", "a", "--skip", "b", "--test-threads", "3"});
  RUNNER_CHECK(result.ok());
  // A reference is enough here, because the values are views into the parsed object and `result`
  // keeps that object alive to the end of the case.
  const ParsedArguments& parsed = *result;
  RUNNER_EXPECT(parsed.is_present("q"));
  RUNNER_EXPECT(parsed.is_present("quiet"));
  RUNNER_EXPECT(!(parsed.is_present("h")));
  RUNNER_EXPECT(!(parsed.is_present("help")));
  RUNNER_EXPECT_EQ(parsed.first_value("skip"), std::optional<std::string_view>("a"));
  RUNNER_EXPECT_EQ(parsed.all_values("skip"), (std::vector<std::string>{"a", "b"}));
  RUNNER_EXPECT_EQ(parsed.first_value("test-threads"), std::optional<std::string_view>("3"));
  RUNNER_EXPECT_EQ(parsed.first_value("quiet"), std::nullopt, "a flag has no value");
  RUNNER_EXPECT_EQ(parsed.first_value("format"), std::nullopt, "absent option");
  RUNNER_EXPECT(parsed.all_values("format").empty());
}

// The parser stops the process (abort, after a line on standard error) on a
// programming error: a query for a name never registered.
RUNNER_CASE(option_parser_query_for_unregistered_name_stops) {
  OptionSet set = sample_set();
  // An empty argument list parses without error, so the stops below can come only from the queries
  // and not from the parse.
  const ParsedArguments parsed = *parse_arguments(set, {});
  runner::expect_killed_by(
      SIGABRT, [&] { (void)parsed.is_present("nope"); }, "never registered: 'nope'");
  // "x" is one byte and so is looked up among the short names, of which the sample set has h, q
  // and Z.
  runner::expect_killed_by(
      SIGABRT, [&] { (void)parsed.first_value("x"); }, "never registered: 'x'");
  // "l" is one byte, so it is a short name, and no option has it.
  runner::expect_killed_by(
      SIGABRT, [&] { (void)parsed.all_values("l"); }, "never registered: 'l'");
}

// An option that must not be registered. Its names are views of string literals, so a row can be
// copied freely.
struct BadRegistration {
  OptionSpec spec;
  const char* message;  // what standard error says before the process stops
};

// The last two rows clash with options already in the sample set. Each clashes in one name only:
// "q" comes with the unused long name "other", and "list" comes without a short name, so each row
// proves its own check. The character in short_non_ascii takes two bytes, which breaks the rule of
// one ASCII character.
RUNNER_TABLE_CASE(option_parser_malformed_registration_stops, BadRegistration,
                  {{"short_of_two", {{"ab", "", "", "", ValueKind::Flag}, "one character: 'ab'"}},
                   {"short_non_ascii", {{"\xC3\xA9", "", "", "", ValueKind::Flag}, "one character"}},
                   {"long_of_one", {{"", "x", "", "", ValueKind::Flag}, "at least two characters: 'x'"}},
                   {"no_name", {{"", "", "", "d", ValueKind::Flag}, "without a name"}},
                   {"short_twice", {{"q", "other", "", "", ValueKind::Flag}, "twice: 'q'"}},
                   {"long_twice", {{"", "list", "", "", ValueKind::Flag}, "twice: 'list'"}}}) {
  // Each row starts from a valid set, so the row's own option is the only one that can stop the
  // process.
  OptionSet set = sample_set();
  runner::check_killed_by(
      SIGABRT, [&] { set.register_option(row.spec); }, row.message);
}

// The options to register, in order, and the blocks expected for them, without the brief and
// heading that all rows share.
struct HelpRow {
  std::vector<OptionSpec> options;
  std::string blocks;  // the text after "Options:\n"
};

// Descriptions are views, so the texts built here live as long as the rows.
const std::string words_54 = std::string(26, 'a') + " " + std::string(27, 'b');
// The text before is 26 + 1 + 27 = 54 characters long, the widest description that stays on one
// line; one more letter makes 55. It must be defined after words_54, since constants in one file
// are initialized in order.
const std::string words_55 = words_54 + "c";
// A word of 60 letters is wider than the 54 columns and cannot be split at a blank. The single
// letters around it show that neither shares its line.
const std::string long_word_between = "x " + std::string(60, 'w') + " y";

// Descriptions start at column 24. Names shorter than that are padded; "    --abcdefghijklm PATH"
// is 4 + 2 + 13 + 1 + 4 = 24 wide, leaves no gap, and so pushes its description to the next line.
// Options without a short name are indented by four more only when some option in the set has one.
// Line breaks in a description are kept, but blank lines vanish and runs of blanks shrink to one.
RUNNER_TABLE_CASE(
    option_parser_lays_out_help_blocks, HelpRow,
    {{"three_runner_blocks",
      {{{"h", "help", "", "Display this message", ValueKind::Flag},
        {"", "include-ignored", "", "Run ignored and not ignored tests", ValueKind::Flag},
        {"Z", "", "unstable-options",
         "Enable nightly-only flags:\nunstable-options = Allow use of experimental features", ValueKind::Single}},
       "    -h, --help          Display this message\n"
       "        --include-ignored \n"
       "                        Run ignored and not ignored tests\n"
       "    -Z unstable-options Enable nightly-only flags:\n"
       "                        unstable-options = Allow use of experimental features\n"}},
     {"no_short_names_no_extra_indent",
      {{{"", "list", "", "List", ValueKind::Flag}, {"", "logfile", "PATH", "Log", ValueKind::Single}},
       "    --list              List\n"
       "    --logfile PATH      Log\n"}},
     {"names_of_exactly_24_break_the_line",
      {{{"", "abcdefghijklm", "PATH", "D", ValueKind::Single}},
       "    --abcdefghijklm PATH\n                        D\n"}},
     {"exactly_54_fits", {{{"", "ab", "", words_54, ValueKind::Flag}}, "    --ab                " + words_54 + "\n"}},
     {"55_wraps",
      {{{"", "ab", "", words_55, ValueKind::Flag}},
       "    --ab                " + std::string(26, 'a') + "\n                        " + std::string(27, 'b') +
           "c\n"}},
     {"long_word_stands_alone",
      {{{"", "ab", "", long_word_between, ValueKind::Flag}},
       "    --ab                x\n                        " + std::string(60, 'w') + "\n                        y\n"}},
     {"trim_collapse_and_keep_source_lines_apart",
      {{{"", "ab", "", "  \n one   two\n\n\n three \t four\n  \n", ValueKind::Flag}},
       "    --ab                one two\n                        three four\n"}},
     {"empty_description", {{{"", "ab", "", "", ValueKind::Flag}}, "    --ab                \n"}},
     {"value_label_only_for_value_options",
      {{{"", "ab", "IGNORED", "d", ValueKind::Flag}}, "    --ab                d\n"}}}) {
  OptionSet set;
  for (const OptionSpec& spec : row.options) set.register_option(spec);
  // The brief is a fixed text here, so a mismatch points to the blocks or to the heading between
  // them.
  RUNNER_EXPECT_EQ(options_help(set, "Usage: p"), "Usage: p\n\nOptions:\n" + row.blocks);
}

}  // namespace
}  // namespace runner
