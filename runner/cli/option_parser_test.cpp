#include "runner/cli/option_parser.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace runner {
namespace {

// A small set shaped like the runner's: flags with and without a short name,
// single-value options with a long name, with a short name only, and a
// repeatable one. `list` is registered before `exact` on purpose.
OptionSet sample_set() {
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
    std::string_view name = spec.long_form.empty() ? spec.short_form : spec.long_form;
    if (!parsed.is_present(name)) continue;
    text += name;
    if (spec.value_kind != ValueKind::Flag) {
      text += '=';
      std::vector<std::string> values = parsed.all_values(name);
      for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
    }
    text += ' ';
  }
  text += "free:";
  for (const std::string& free : parsed.free_arguments()) text += "[" + free + "]";
  return text;
}

struct GrammarRow {
  std::vector<std::string> arguments;
  std::string expected;  // describe() of the result, or the failure message
};

void PrintTo(const GrammarRow& row, std::ostream* out) {
  for (const std::string& argument : row.arguments) *out << "[" << argument << "]";
}

class GrammarTest : public ::testing::TestWithParam<GrammarRow> {};

TEST_P(GrammarTest, ParsesOrFailsWithMessage) {
  const GrammarRow& row = GetParam();
  OptionSet set = sample_set();
  auto result = parse_arguments(set, row.arguments);
  if (!result.error.empty()) {
    EXPECT_EQ(result.error, row.expected);
  } else {
    EXPECT_EQ(describe(set, result.arguments), row.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, GrammarTest,
    ::testing::Values(
        GrammarRow{{}, "free:"}, GrammarRow{{"--list"}, "list free:"},
        GrammarRow{{"-qh"}, "help quiet free:"},
        GrammarRow{{"--h"}, "help free:"},
        GrammarRow{{"--Z=unstable-options"}, "Z=unstable-options free:"},
        GrammarRow{{"-Zunstable-options"}, "Z=unstable-options free:"},
        GrammarRow{{"-Z", "unstable-options"}, "Z=unstable-options free:"},
        GrammarRow{{"-qZunstable-options"}, "quiet Z=unstable-options free:"},
        GrammarRow{{"-Z=x"}, "Z==x free:"},
        GrammarRow{{"-qZ", "x"}, "quiet Z=x free:"},
        GrammarRow{{"--test-threads", "--list"}, "test-threads=--list free:"},
        GrammarRow{{"--skip", "--"}, "skip=-- free:"},
        GrammarRow{{"--format=a=b"}, "format=a=b free:"},
        GrammarRow{{"--skip", "a", "--skip=b", "--skip="}, "skip=a,b, free:"},
        GrammarRow{{"--format="}, "format= free:"},
        GrammarRow{{"a", "--list", "b"}, "list free:[a][b]"},
        GrammarRow{{"--", "-x", "--list"}, "free:[-x][--list]"},
        GrammarRow{{"-", ""}, "free:[-][]"},
        GrammarRow{{"--list", "--", "--list"}, "list free:[--list]"}));

INSTANTIATE_TEST_SUITE_P(
    Rejected, GrammarTest,
    ::testing::Values(
        GrammarRow{{"--lis"}, "Unrecognized option: 'lis'"},
        GrammarRow{{"--LIST"}, "Unrecognized option: 'LIST'"},
        GrammarRow{{"-list"}, "Unrecognized option: 'l'"},
        GrammarRow{{"--bogus=1"}, "Unrecognized option: 'bogus'"},
        GrammarRow{{"--x"}, "Unrecognized option: 'x'"},
        GrammarRow{{"--=1"}, "Unrecognized option: ''"},
        GrammarRow{{"-qx"}, "Unrecognized option: 'x'"},
        GrammarRow{{"-q\xC3\xA9"}, "Unrecognized option: '\xC3\xA9'"},
        GrammarRow{{"--list=yes"}, "Option 'list' does not take an argument"},
        GrammarRow{{"--list="}, "Option 'list' does not take an argument"},
        GrammarRow{{"--h=1"}, "Option 'h' does not take an argument"},
        GrammarRow{{"--test-threads"}, "Argument to option 'test-threads' missing"},
        GrammarRow{{"-Z"}, "Argument to option 'Z' missing"},
        GrammarRow{{"--Z"}, "Argument to option 'Z' missing"},
        GrammarRow{{"-qZ"}, "Argument to option 'Z' missing"},
        GrammarRow{{"-q", "-q"}, "Option 'quiet' given more than once"},
        GrammarRow{{"-q", "--quiet"}, "Option 'quiet' given more than once"},
        GrammarRow{{"-qq"}, "Option 'quiet' given more than once"},
        GrammarRow{{"-h", "-h"}, "Option 'help' given more than once"},
        GrammarRow{{"-Z", "a", "-Zb"}, "Option 'Z' given more than once"},
        GrammarRow{{"--format", "a", "--format=b"}, "Option 'format' given more than once"},
        // Repetition is judged after the whole list: a later grammar failure
        // wins, and the first repeated option in registration order is named.
        GrammarRow{{"--list", "--list", "--bogus"}, "Unrecognized option: 'bogus'"},
        GrammarRow{{"--list", "--list", "--list=1"}, "Option 'list' does not take an argument"},
        GrammarRow{{"-q", "-q", "--test-threads"}, "Argument to option 'test-threads' missing"},
        GrammarRow{{"--exact", "--exact", "--list", "--list"}, "Option 'list' given more than once"}));

TEST(ParsedArgumentsTest, QueriesFindAnOptionByEitherName) {
  OptionSet set = sample_set();
  auto result = parse_arguments(set, {"--quiet", "--skip", "a", "--skip", "b", "--test-threads", "3"});
  ASSERT_EQ(result.error, "");
  const ParsedArguments& parsed = result.arguments;
  EXPECT_TRUE(parsed.is_present("q"));
  EXPECT_TRUE(parsed.is_present("quiet"));
  EXPECT_FALSE(parsed.is_present("h"));
  EXPECT_FALSE(parsed.is_present("help"));
  EXPECT_EQ(parsed.first_value("skip"), "a");
  EXPECT_EQ(parsed.all_values("skip"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(parsed.first_value("test-threads"), "3");
  EXPECT_EQ(parsed.first_value("quiet"), std::nullopt) << "a flag has no value";
  EXPECT_EQ(parsed.first_value("format"), std::nullopt) << "absent option";
  EXPECT_TRUE(parsed.all_values("format").empty());
}

TEST(ParsedArgumentsDeathTest, QueryForUnregisteredNameStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  OptionSet set = sample_set();
  ParsedArguments parsed = parse_arguments(set, {}).arguments;
  EXPECT_DEATH(parsed.is_present("nope"), "never registered.*'nope'");
  EXPECT_DEATH(parsed.first_value("x"), "never registered.*'x'");
  // "l" is one byte, so it is a short name, and no option has it.
  EXPECT_DEATH(parsed.all_values("l"), "never registered.*'l'");
}

struct BadRegistration {
  const char* label;
  OptionSpec spec;
  const char* pattern;
};

void PrintTo(const BadRegistration& row, std::ostream* out) { *out << row.label; }

class RegistrationDeathTest : public ::testing::TestWithParam<BadRegistration> {};

TEST_P(RegistrationDeathTest, MalformedRegistrationStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  OptionSet set = sample_set();
  EXPECT_DEATH(set.register_option(GetParam().spec), GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RegistrationDeathTest,
    ::testing::Values(BadRegistration{"short_of_two", {"ab", "", "", "", ValueKind::Flag}, "one character.*'ab'"},
                      BadRegistration{"short_non_ascii", {"\xC3\xA9", "", "", "", ValueKind::Flag}, "one character"},
                      BadRegistration{"long_of_one", {"", "x", "", "", ValueKind::Flag}, "at least two.*'x'"},
                      BadRegistration{"no_name", {"", "", "", "d", ValueKind::Flag}, "without a name"},
                      BadRegistration{"short_twice", {"q", "other", "", "", ValueKind::Flag}, "twice.*'q'"},
                      BadRegistration{"long_twice", {"", "list", "", "", ValueKind::Flag}, "twice.*'list'"}),
    [](const auto& info) { return std::string(info.param.label); });

struct HelpRow {
  const char* label;
  std::vector<OptionSpec> options;
  std::string blocks;  // the text after "Options:\n"
};

void PrintTo(const HelpRow& row, std::ostream* out) { *out << row.label; }

class HelpLayoutTest : public ::testing::TestWithParam<HelpRow> {};

TEST_P(HelpLayoutTest, LaysOutBlocks) {
  OptionSet set;
  for (const OptionSpec& spec : GetParam().options) set.register_option(spec);
  EXPECT_EQ(options_help(set, "Usage: p"), "Usage: p\n\nOptions:\n" + GetParam().blocks);
}

// Descriptions are views, so the texts built here live as long as the rows.
const std::string words_54 = std::string(26, 'a') + " " + std::string(27, 'b');
const std::string words_55 = words_54 + "c";
const std::string long_word_between = "x " + std::string(60, 'w') + " y";

INSTANTIATE_TEST_SUITE_P(
    Rows, HelpLayoutTest,
    ::testing::Values(
        HelpRow{"three_runner_blocks",
                {{"h", "help", "", "Display this message", ValueKind::Flag},
                 {"", "include-ignored", "", "Run ignored and not ignored tests", ValueKind::Flag},
                 {"Z", "", "unstable-options",
                  "Enable nightly-only flags:\nunstable-options = Allow use of experimental features", ValueKind::Single}},
                "    -h, --help          Display this message\n"
                "        --include-ignored \n"
                "                        Run ignored and not ignored tests\n"
                "    -Z unstable-options Enable nightly-only flags:\n"
                "                        unstable-options = Allow use of experimental features\n"},
        HelpRow{"no_short_names_no_extra_indent",
                {{"", "list", "", "List", ValueKind::Flag}, {"", "logfile", "PATH", "Log", ValueKind::Single}},
                "    --list              List\n"
                "    --logfile PATH      Log\n"},
        HelpRow{"names_of_exactly_24_break_the_line",
                {{"", "abcdefghijklm", "PATH", "D", ValueKind::Single}},
                "    --abcdefghijklm PATH\n                        D\n"},
        HelpRow{"exactly_54_fits",
                {{"", "ab", "", words_54, ValueKind::Flag}},
                "    --ab                " + words_54 + "\n"},
        HelpRow{"55_wraps",
                {{"", "ab", "", words_55, ValueKind::Flag}},
                "    --ab                " + std::string(26, 'a') + "\n                        " +
                    std::string(27, 'b') + "c\n"},
        HelpRow{"long_word_stands_alone",
                {{"", "ab", "", long_word_between, ValueKind::Flag}},
                "    --ab                x\n                        " + std::string(60, 'w') +
                    "\n                        y\n"},
        HelpRow{"trim_collapse_and_keep_source_lines_apart",
                {{"", "ab", "", "  \n one   two\n\n\n three \t four\n  \n", ValueKind::Flag}},
                "    --ab                one two\n                        three four\n"},
        HelpRow{"empty_description",
                {{"", "ab", "", "", ValueKind::Flag}},
                "    --ab                \n"},
        HelpRow{"value_label_only_for_value_options",
                {{"", "ab", "IGNORED", "d", ValueKind::Flag}},
                "    --ab                d\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace runner
