/*
 * Exercises the step from raw arguments and environment variables to a ParseResult, then the
 * separate step that resolves the worker count. The command-line tables feed their rows to
 * parse(), which adds a program name, supplies an in-memory environment and captures output; a row
 * then compares the result's kind with either its message or its options. Accepted rows start from
 * default RunOptions and apply a small change, and both sides go through describe() so that a
 * mismatch shows up as text. Rows holding two problems at once pin the order of the checks, so
 * reordering the parser's checks breaks them even when each message stays right. Worker-count
 * tests call worker_count directly, because parsing leaves TEST_THREADS unread.
 */
#include "runner/cli/settings.hpp"

#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runner/cli/help_text.hpp"
#include "runner/death_checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/streams/capture.hpp"
#include "runner/table_case.hpp"

namespace runner {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// What one call of parse() gives back: the parser's result, plus the part of it that has to reach
// standard output ahead of other output.
struct Outcome {
  ParseResult result;
  std::string printed;  // what the result asks the entry to write to standard output first
};

// Parses `rest` after the program name "golden_kivo" with `variables` as the
// whole environment. Parsing itself writes nothing to the standard streams.
Outcome parse(std::vector<std::string> rest, const Variables& variables = {}) {
  // The name takes index 0, so a row's own arguments count from 1. In {"--skip", "a\xFF"} the bad
  // text is therefore argument 2, which is the number its Fatal message carries.
  rest.insert(rest.begin(), "golden_kivo");
  MapEnvironment environment(variables);
  // Declared before the capture that is built on it, so it is destroyed after that capture on
  // every way out of this function.
  CaptureBuffer written;
  // The optional makes it possible to end the capture partway through the function; std::in_place
  // builds it inside the optional without a move.
  std::optional<ScopedCapture> capture(std::in_place, written);
  ParseResult result = parse_command_line(rest, environment);
  // The capture ends before the buffer is read and before the expectation below runs, so a report
  // from that expectation is not captured along with the parser's output.
  capture.reset();
  RUNNER_EXPECT_EQ(written.contents(), "", "parsing wrote to the standard streams");
  // The field `text` has a different meaning for each kind. Only for Ready is it a warning to
  // print, so for help, Invalid and Fatal this stays empty and their text is read from the result
  // itself. It is a copy, which lets the result be moved out afterwards.
  std::string printed = result.kind == ParseResult::Kind::Ready ? result.text : std::string();
  return {std::move(result), std::move(printed)};
}

// The name_of overloads turn enum values into words for describe(). The switches have no default,
// so a compiler that warns about unhandled enumerators can point at a newly added one.
const char* name_of(IgnoredMode mode) {
  switch (mode) {
    case IgnoredMode::Skip: return "Skip";
    case IgnoredMode::Only: return "Only";
    case IgnoredMode::Include: return "Include";
  }
  // Reached only for a value that matches none of the cases above. Two different values of that
  // sort would both print as "?" and compare equal in describe().
  return "?";
}

const char* name_of(ColorMode mode) {
  switch (mode) {
    case ColorMode::Auto: return "Auto";
    case ColorMode::Always: return "Always";
    case ColorMode::Never: return "Never";
  }
  return "?";
}

const char* name_of(ReportFormat format) {
  switch (format) {
    case ReportFormat::Pretty: return "Pretty";
    case ReportFormat::Terse: return "Terse";
    case ReportFormat::Json: return "Json";
    case ReportFormat::Junit: return "Junit";
  }
  return "?";
}

// Gives the warn count, a slash and the critical count, in whatever unit the fields hold. The
// order matters when reading a mismatch: the first number is the warn time.
std::string describe(const ThresholdPair& pair) {
  return std::to_string(pair.warn_time.count()) + "/" + std::to_string(pair.critical_time.count());
}

// Every field of `options`, one per line, so a mismatch names the field.
std::string describe(const RunOptions& options) {
  // Booleans are streamed as 0 or 1. The tests compare options through this text alone, so a new
  // RunOptions field has to be added here before a wrong value in it can fail a row.
  std::ostringstream out;
  // Brackets keep the item boundaries visible: {"a", "b"} gives "[a][b]" while {"ab"} gives
  // "[ab]". An empty list gives no text after the equals sign.
  auto list = [](const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += "[" + item + "]";
    return text;
  };
  // Optional fields print "<absent>" when unset, which keeps an unset seed or thread count apart
  // from one that is set to a number.
  out << "list=" << options.list << "\nfilters=" << list(options.filters) << "\nexact=" << options.exact
      << "\nskip=" << list(options.skip) << "\nignored_mode=" << name_of(options.ignored_mode)
      << "\nexclude_expected_failure=" << options.exclude_expected_failure
      << "\nforce_run_in_process=" << options.force_run_in_process << "\nbench_mode=" << options.bench_mode
      << "\ncases_enabled=" << options.cases_enabled << "\nfail_fast=" << options.fail_fast
      << "\nlogfile=" << options.logfile.value_or("<absent>") << "\nno_capture=" << options.no_capture
      << "\ntest_threads=" << (options.test_threads ? std::to_string(*options.test_threads) : "<absent>")
      << "\ncolor=" << name_of(options.color) << "\nformat=" << name_of(options.format)
      << "\nshow_output=" << options.show_output << "\nshuffle=" << options.shuffle
      << "\nshuffle_seed=" << (options.shuffle_seed ? std::to_string(*options.shuffle_seed) : "<absent>");
  // Absent limits and default limits are different outcomes: --report-time alone yields a default
  // TimeLimits, whereas without a time option the field stays empty. The two branches keep them
  // apart in the text.
  if (options.time_limits) {
    const TimeLimits& limits = *options.time_limits;
    out << "\ntime_limits=ensure:" << limits.ensure_time << " unit:" << describe(limits.unit_limits)
        << " integration:" << describe(limits.integration_limits) << " doctest:" << describe(limits.doctest_limits);
  } else {
    out << "\ntime_limits=<absent>";
  }
  return out.str();
}

// Unstable mode takes two things together: this variable in the environment and the -Z option
// below. The rejection table has rows with just one of them, and those fail.
const Variables unstable_env{{"UNSTABLE_BOOTSTRAP", ""}};
// Two separate arguments, the option and its value. The attached form and the --Z= form are
// covered by rows of their own.
const std::vector<std::string> unstable_args{"-Z", "unstable-options"};

// Puts the -Z pair in front of `rest`, so unstable({"-q"}) is {"-Z", "unstable-options", "-q"}. An
// empty `rest` gives the pair alone, which the rows about environment variables use.
std::vector<std::string> unstable(std::vector<std::string> rest) {
  rest.insert(rest.begin(), unstable_args.begin(), unstable_args.end());
  return rest;
}

// Merges two variable sets. On a shared name the entry from `more` wins, since it is assigned
// last. `base` is taken by value, so the shared unstable_env constant stays unchanged.
Variables with(Variables base, const Variables& more) {
  for (const auto& [name, value] : more) base[name] = value;
  return base;
}

// ---------------------------------------------------------------------------
// Accepted command lines: the expected options are the defaults with a change.

struct ReadyRow {
  std::vector<std::string> arguments;
  Variables variables;
  // Edits a default RunOptions into the expected one. Left empty when the row expects plain
  // defaults, so it has to be tested before it is called.
  std::function<void(RunOptions&)> change;
};

// The bytes FF and FE occur in no valid UTF-8 text. As the value of a variable they make it count
// as unset in the rows below, while the same kind of byte in an argument is Fatal.
const std::string not_utf8 = "\xFF\xFE";
// The largest signed 64-bit value is 9223372036854775807; divided by 1,000,000 nanoseconds per
// millisecond and rounded down it gives this number.
constexpr std::int64_t longest_ms = 9223372036854;  // signed 64-bit nanoseconds, in whole ms

// Each row states only its difference from the defaults, so a row with an empty change also proves
// that its input had no effect. The last three rows rely on this: they set variables to "bad" and
// still expect defaults, because time variables are read only with a time option in unstable mode
// and TEST_THREADS is left to worker_count.
RUNNER_TABLE_CASE(
    settings_derive_options, ReadyRow,
    {{"defaults", {{}, {}, {}}},
     {"quiet_then_pretty_is_pretty", {{"--quiet", "--format=pretty"}, {}, {}}},
     {"q_alone_is_terse",
      {{"-q"},
       {},
       [](RunOptions& o) {
         // The short quiet flag chooses Terse only when no --format is given; the
         // quiet_then_pretty_is_pretty row shows an explicit format overriding it.
         o.format = ReportFormat::Terse;
       }}},
     {"format_terse",
      {{"--format", "terse"},
       {},
       [](RunOptions& o) {
         o.format = ReportFormat::Terse;
       }}},
     {"json_in_unstable_mode",
      {unstable({"--format", "json"}), unstable_env,
       [](RunOptions& o) {
         // Json needs unstable mode. The same arguments without it are rejected in
         // json_when_stable.
         o.format = ReportFormat::Json;
       }}},
     {"junit_in_unstable_mode_with_q",
      {unstable({"-q", "--format=junit"}), unstable_env,
       [](RunOptions& o) {
         // The explicit format wins over -q here too, so the result is Junit and not Terse.
         o.format = ReportFormat::Junit;
       }}},
     {"color_always",
      {{"--color", "always"},
       {},
       [](RunOptions& o) {
         o.color = ColorMode::Always;
       }}},
     {"color_never",
      {{"--color=never"},
       {},
       [](RunOptions& o) {
         o.color = ColorMode::Never;
       }}},
     {"color_auto", {{"--color=auto"}, {}, {}}},
     {"test_threads_plus",
      {{"--test-threads=+4"},
       {},
       [](RunOptions& o) {
         // A leading plus sign is accepted in the number, while a minus sign is rejected as an
         // invalid digit.
         o.test_threads = 4;
       }}},
     {"test_threads_word_max",
      {{"--test-threads", std::to_string(SIZE_MAX)},
       {},
       [](RunOptions& o) {
         // The top of the range is accepted without being clamped. One more than the 64-bit
         // maximum, 18446744073709551616, is in the rejection table.
         o.test_threads = SIZE_MAX;
       }}},
     {"skip_collects",
      {{"--skip", "a", "--skip=b"},
       {},
       [](RunOptions& o) {
         // --skip may be repeated, unlike --exact. The values add up in command-line order,
         // whether attached with an equals sign or given as the next argument.
         o.skip = {"a", "b"};
       }}},
     {"filters_and_terminator",
      {{"a", "--exact", "b", "--", "--c"},
       {},
       [](RunOptions& o) {
         // Filters and options may be mixed. After the bare "--" the text "--c" is a filter and
         // not an unknown option, and the terminator itself is not kept as a filter.
         o.filters = {"a", "b", "--c"};
         o.exact = true;
       }}},
     {"list_and_show_output",
      {{"--list", "--show-output"},
       {},
       [](RunOptions& o) {
         o.list = true;
         o.show_output = true;
       }}},
     {"ignored_only",
      {{"--ignored"},
       {},
       [](RunOptions& o) {
         o.ignored_mode = IgnoredMode::Only;
       }}},
     {"include_ignored",
      {{"--include-ignored"},
       {},
       [](RunOptions& o) {
         o.ignored_mode = IgnoredMode::Include;
       }}},
     {"bench_alone_disables_cases",
      {{"--bench"},
       {},
       [](RunOptions& o) {
         // --bench on its own changes two fields: it turns benchmarks on and ordinary cases off.
         o.bench_mode = true;
         o.cases_enabled = false;
       }}},
     {"bench_with_test",
      {{"--bench", "--test"},
       {},
       [](RunOptions& o) {
         // Adding --test keeps cases_enabled at its default, so only bench_mode differs. --test by
         // itself changes nothing, as the next row shows.
         o.bench_mode = true;
       }}},
     {"test_alone", {{"--test"}, {}, {}}},
     {"both_capture_spellings",
      {{"--nocapture", "--no-capture"},
       {},
       [](RunOptions& o) {
         // The two spellings count as separate options, so giving one of each is accepted. Giving
         // the same spelling twice is a repetition error.
         o.no_capture = true;
       }}},
     {"hidden_alias",
      {{"--nocapture"},
       {},
       [](RunOptions& o) {
         o.no_capture = true;
       }}},
     {"nocapture_variable_zero", {{}, {{"TEST_NOCAPTURE", "0"}}, {}}},
     {"nocapture_variable_false",
      {{},
       {{"TEST_NOCAPTURE", "false"}},
       [](RunOptions& o) {
         // The value is not read as a boolean word: "false" turns capturing off just as a true
         // value would, while "0" in the row above leaves the default.
         o.no_capture = true;
       }}},
     {"nocapture_variable_empty",
      {{},
       {{"TEST_NOCAPTURE", ""}},
       [](RunOptions& o) {
         o.no_capture = true;
       }}},
     {"nocapture_variable_not_utf8", {{}, {{"TEST_NOCAPTURE", not_utf8}}, {}}},
     {"nocapture_flag_beats_zero",
      {{"--no-capture"},
       {{"TEST_NOCAPTURE", "0"}},
       [](RunOptions& o) {
         // The flag decides on its own; a variable set to "0" cannot switch capturing back on.
         o.no_capture = true;
       }}},
     {"unstable_flags",
      {unstable({"--force-run-in-process", "--exclude-should-panic", "--fail-fast"}),
       {{"UNSTABLE_BOOTSTRAP", "0"}},
       [](RunOptions& o) {
         // UNSTABLE_BOOTSTRAP is "0" in this row and unstable mode still works, so a zero does not
         // disable it the way it does for TEST_NOCAPTURE.
         o.force_run_in_process = true;
         o.exclude_expected_failure = true;
         o.fail_fast = true;
       }}},
     {"attached_z_spellings",
      {{"-Zunstable-options", "--shuffle"},
       unstable_env,
       [](RunOptions& o) {
         // The short option takes its value without a space, so -Zunstable-options is one argument
         // with the same effect as the usual pair.
         o.shuffle = true;
       }}},
     {"long_z_spelling",
      {{"--Z=unstable-options", "--shuffle-seed=+42"},
       unstable_env,
       [](RunOptions& o) {
         // Setting a seed leaves `shuffle` itself false. Code that decides whether to shuffle has
         // to look at both fields.
         o.shuffle_seed = 42;
       }}},
     {"seed_u64_max",
      {unstable({"--shuffle-seed", "18446744073709551615"}), unstable_env,
       [](RunOptions& o) {
         // 18446744073709551615 is 2^64 - 1, the last seed that fits; the value one higher is
         // rejected as too large.
         o.shuffle_seed = UINT64_MAX;
       }}},
     {"shuffle_variable_ignored_when_stable", {{}, {{"TEST_SHUFFLE", "1"}, {"TEST_SHUFFLE_SEED", "bad"}}, {}}},
     {"shuffle_variable_in_unstable_mode",
      {unstable({}), with(unstable_env, {{"TEST_SHUFFLE", "1"}}),
       [](RunOptions& o) {
         // The same variable is ignored in the stable row above, so its effect here depends on
         // unstable mode.
         o.shuffle = true;
       }}},
     {"shuffle_variable_zero", {unstable({}), with(unstable_env, {{"TEST_SHUFFLE", "0"}}), {}}},
     {"seed_variable_in_unstable_mode",
      {unstable({}), with(unstable_env, {{"TEST_SHUFFLE_SEED", "42"}}),
       [](RunOptions& o) {
         o.shuffle_seed = 42;
       }}},
     {"seed_option_wins_and_variable_unread",
      {unstable({"--shuffle-seed", "5"}), with(unstable_env, {{"TEST_SHUFFLE_SEED", "bad"}}),
       [](RunOptions& o) {
         // The seed variable is consulted only when the option is missing. Reading "bad" would not
         // give a number, so this row would stop being Ready if the variable were looked at
         // anyway.
         o.shuffle_seed = 5;
       }}},
     {"seed_variable_not_utf8_is_unset", {unstable({}), with(unstable_env, {{"TEST_SHUFFLE_SEED", not_utf8}}), {}}},
     {"report_time_defaults",
      {unstable({"--report-time"}), unstable_env,
       [](RunOptions& o) {
         // Asking for times without any time variable gives present limits holding their default
         // thresholds, with ensure_time left at its default.
         o.time_limits = TimeLimits{};
       }}},
     {"ensure_time_with_variables",
      {unstable({"--ensure-time"}),
       with(unstable_env,
            {{"TEST_TIME_UNIT", "500,2000"}, {"TEST_TIME_INTEGRATION", "500,500"}, {"TEST_TIME_DOCTEST", "+1,+2"}}),
       [](RunOptions& o) {
         // Three variables fill three independent pairs. "500,500" shows that equal warn and
         // critical times are allowed, and "+1,+2" that plus signs are accepted here as well.
         TimeLimits limits;
         limits.ensure_time = true;
         limits.unit_limits = {std::chrono::milliseconds(500), std::chrono::milliseconds(2000)};
         limits.integration_limits = {std::chrono::milliseconds(500), std::chrono::milliseconds(500)};
         limits.doctest_limits = {std::chrono::milliseconds(1), std::chrono::milliseconds(2)};
         o.time_limits = limits;
       }}},
     {"huge_limits_are_capped",
      {unstable({"--report-time"}), with(unstable_env, {{"TEST_TIME_UNIT", "9223372036855,18446744073709551615"}}),
       [](RunOptions& o) {
         TimeLimits limits;
         // Both inputs are too long: 9223372036855 is one millisecond above longest_ms, and the
         // other is the unsigned 64-bit maximum. Each is cut to longest_ms instead of being
         // rejected, so the pair ends up equal and still passes the warn-before-critical check.
         limits.unit_limits = {std::chrono::milliseconds(longest_ms), std::chrono::milliseconds(longest_ms)};
         o.time_limits = limits;
       }}},
     {"time_variable_not_utf8_is_unset",
      {unstable({"--report-time"}), with(unstable_env, {{"TEST_TIME_UNIT", not_utf8}}),
       [](RunOptions& o) {
         o.time_limits = TimeLimits{};
       }}},
     {"time_variables_unread_without_time_option", {unstable({}), with(unstable_env, {{"TEST_TIME_UNIT", "bad"}}), {}}},
     {"time_variables_unread_when_stable", {{}, {{"TEST_TIME_UNIT", "bad"}}, {}}},
     {"test_threads_variable_unread_by_parsing", {{}, {{"TEST_THREADS", "bad"}}, {}}}}) {
  Outcome outcome = parse(row.arguments, row.variables);
  // The result's text goes along as the message, so when a row is unexpectedly rejected the report
  // says why.
  RUNNER_CHECK_EQ(outcome.result.kind, ParseResult::Kind::Ready, outcome.result.text);
  RunOptions expected;
  // Calling an empty std::function would throw std::bad_function_call, hence the test for rows
  // that expect the defaults.
  if (row.change) row.change(expected);
  // Comparing the descriptions rather than the structs makes a failure readable, with one line per
  // field.
  RUNNER_EXPECT_EQ(describe(outcome.result.options), describe(expected));
}

// ---------------------------------------------------------------------------
// Rejected command lines. Each row that carries two problems shows which
// check comes first.

struct InvalidRow {
  std::vector<std::string> arguments;
  Variables variables;
  std::string message;
};

// Builds the text shared by the unstable on/off flags. The seed and format messages say "option"
// and "format" where this says "flag", so their rows spell the whole sentence out.
std::string nightly(const std::string& what) {
  return "The \"" + what + "\" flag is only accepted on the nightly compiler with -Z unstable-options";
}

// Read in order, the two-problem rows give the sequence of checks: the parser's own errors, the
// bootstrap variable, the value of -Z, force, exclude, fail-fast, report-time, ensure-time,
// shuffle, seed, the ignored pair, threads, color and finally format. For example,
// "--test-threads=0 --color=x" reports the threads. The order on the command line does not matter,
// so many rows put the later check's argument first.
RUNNER_TABLE_CASE(
    settings_reject_with_message, InvalidRow,
    {{"parser_before_help", {{"--help", "--bogus"}, {}, "Unrecognized option: 'bogus'"}},
     {"repetition", {{"--exact", "--exact"}, {}, "Option 'exact' given more than once"}},
     {"alias_counts_on_its_own", {{"--nocapture", "--nocapture"}, {}, "Option 'nocapture' given more than once"}},
     {"z_needs_bootstrap_before_shuffle",
      {unstable({"--shuffle"}), {}, "the option `Z` is only accepted on the nightly compiler"}},
     {"z_bootstrap_before_value", {{"-Z", "other"}, {}, "the option `Z` is only accepted on the nightly compiler"}},
     {"z_bootstrap_not_utf8",
      {unstable({}), {{"UNSTABLE_BOOTSTRAP", not_utf8}}, "the option `Z` is only accepted on the nightly compiler"}},
     {"z_value", {{"-Z", "other", "--force-run-in-process"}, unstable_env, "Unrecognized option to `Z`"}},
     {"bootstrap_alone_is_not_unstable", {{"--force-run-in-process"}, unstable_env, nightly("force-run-in-process")}},
     {"force_before_exclude",
      {{"--exclude-should-panic", "--force-run-in-process"}, {}, nightly("force-run-in-process")}},
     {"exclude_before_fail_fast", {{"--fail-fast", "--exclude-should-panic"}, {}, nightly("exclude-should-panic")}},
     {"fail_fast_before_report_time", {{"--report-time", "--fail-fast"}, {}, nightly("fail-fast")}},
     {"report_time_before_ensure_time", {{"--ensure-time", "--report-time"}, {}, nightly("report-time")}},
     {"ensure_time_before_shuffle", {{"--shuffle", "--ensure-time"}, {}, nightly("ensure-time")}},
     {"shuffle_before_seed", {{"--shuffle-seed", "1", "--shuffle"}, {}, nightly("shuffle")}},
     {"seed_before_ignored_pair",
      {{"--shuffle-seed=1", "--ignored", "--include-ignored"},
       {},
       "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z unstable-options"}},
     {"seed_not_a_number",
      {unstable({"--shuffle-seed", "x", "--ignored", "--include-ignored"}), unstable_env,
       "argument for --shuffle-seed must be a number (error: invalid digit found in string)"}},
     {"seed_empty",
      {unstable({"--shuffle-seed="}), unstable_env,
       "argument for --shuffle-seed must be a number (error: cannot parse integer from empty string)"}},
     {"seed_too_large",
      {unstable({"--shuffle-seed=18446744073709551616"}), unstable_env,
       "argument for --shuffle-seed must be a number (error: number too large to fit in target type)"}},
     {"ignored_pair_before_threads",
      {{"--include-ignored", "--ignored", "--test-threads=0"},
       {},
       "the options --include-ignored and --ignored are mutually exclusive"}},
     {"threads_zero_before_color",
      {{"--test-threads=0", "--color=x"}, {}, "argument for --test-threads must not be 0"}},
     {"threads_empty",
      {{"--test-threads="},
       {},
       "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty string)"}},
     {"threads_negative",
      {{"--test-threads=-1"},
       {},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"}},
     {"threads_too_large",
      {{"--test-threads", "18446744073709551616"},
       {},
       "argument for --test-threads must be a number > 0 (error: number too large to fit in target type)"}},
     {"color_before_format",
      {{"--format=x", "--color=Always"}, {}, "argument for --color must be auto, always, or never (was Always)"}},
     {"color_empty", {{"--color="}, {}, "argument for --color must be auto, always, or never (was )"}},
     {"json_when_stable",
      {{"-q", "--format", "json"},
       {},
       "The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"}},
     {"junit_when_stable",
      {{"--format=junit"},
       unstable_env,
       "The \"junit\" format is only accepted on the nightly compiler with -Z unstable-options"}},
     {"format_unknown",
      {{"--format=Pretty"}, {}, "argument for --format must be pretty, terse, json or junit (was Pretty)"}},
     {"logfile_no_warning_on_failure",
      {{"--logfile", "out.txt", "--format=x"},
       {},
       "argument for --format must be pretty, terse, json or junit (was x)"}}}) {
  Outcome outcome = parse(row.arguments, row.variables);
  RUNNER_CHECK_EQ(outcome.result.kind, ParseResult::Kind::Invalid);
  // The whole message is compared, including the quoted value and the reason a number failed to
  // parse, so a change of wording in the parser needs the same change in the table.
  RUNNER_EXPECT_EQ(outcome.result.text, row.message);
  RUNNER_EXPECT_EQ(outcome.printed, "");
}

// ---------------------------------------------------------------------------
// The logfile warning.

RUNNER_CASE(settings_logfile_warning_written_without_line_break_when_accepted) {
  // --list makes this a listing and not a run, which shows that the warning belongs to any
  // accepted command line that names a logfile.
  Outcome outcome = parse({"--logfile", "out.txt", "--list"});
  RUNNER_CHECK_EQ(outcome.result.kind, ParseResult::Kind::Ready);
  // Deprecated does not mean ignored: the path is still stored in the options.
  RUNNER_EXPECT_EQ(outcome.result.options.logfile, std::optional<std::string>("out.txt"));
  // The exact comparison also proves that no line break follows the text, because the next output
  // has to continue on the same line.
  RUNNER_EXPECT_EQ(outcome.printed, "warning: `--logfile` is deprecated");
}

RUNNER_CASE(settings_logfile_warning_not_written_without_logfile_or_for_help) {
  RUNNER_EXPECT_EQ(parse({"--list"}).printed, "");
  // With --help the outcome is ShowHelp, whose text is the help, so the logfile option adds no
  // warning to it.
  RUNNER_EXPECT_EQ(parse({"--help", "--logfile", "x"}).printed, "");
}

// ---------------------------------------------------------------------------
// Fatal errors: malformed variables and arguments that are not UTF-8.

struct FatalRow {
  std::vector<std::string> arguments;
  Variables variables;
  std::string message;
};

// Expected text for a time variable without a comma. It quotes the whole value, since there are no
// parts to name yet.
std::string no_comma(const std::string& name, const std::string& value) {
  return "Duration variable " + name + " expected to have 2 numbers separated by comma, but got " + value;
}

// Expected text for a part that is not a number. It quotes just that part, spaces included: "
// 500,2000" is reported as " 500".
std::string not_number(const std::string& name, const std::string& part) {
  return "Duration value in variable " + name + " is expected to be a number, but got " + part;
}

// Names neither the variable nor its values, so the same text would apply to any of the three time
// variables.
const std::string warn_over_critical = "Test execution warn time should be less or equal to the critical time";

// The time rows pin how a pair is split and checked. The split is at the first comma, so
// "500,2000,3" becomes "500" and "2000,3", and the second part fails as a number. The warn part is
// checked before the critical part, so "x,y" names x. The pair is compared only once both parts
// are numbers: 2000 over 500 is fatal. TEST_TIME_UNIT is read before TEST_TIME_DOCTEST, and the
// time variables before --format is checked.
RUNNER_TABLE_CASE(
    settings_fatal_comes_back_with_its_message, FatalRow,
    {{"no_comma",
      {unstable({"--report-time"}), with(unstable_env, {{"TEST_TIME_UNIT", "500"}}),
       no_comma("TEST_TIME_UNIT", "500")}},
     {"leading_space",
      {unstable({"--report-time"}), with(unstable_env, {{"TEST_TIME_UNIT", " 500,2000"}}),
       not_number("TEST_TIME_UNIT", " 500")}},
     {"warn_part_first",
      {unstable({"--ensure-time"}), with(unstable_env, {{"TEST_TIME_UNIT", "x,y"}}),
       not_number("TEST_TIME_UNIT", "x")}},
     {"critical_part",
      {unstable({"--ensure-time"}), with(unstable_env, {{"TEST_TIME_INTEGRATION", "500,"}}),
       not_number("TEST_TIME_INTEGRATION", "")}},
     {"second_comma",
      {unstable({"--report-time"}), with(unstable_env, {{"TEST_TIME_DOCTEST", "500,2000,3"}}),
       not_number("TEST_TIME_DOCTEST", "2000,3")}},
     {"warn_over_critical",
      {unstable({"--report-time"}), with(unstable_env, {{"TEST_TIME_UNIT", "2000,500"}}), warn_over_critical}},
     {"unit_read_before_doctest",
      {unstable({"--report-time"}), with(unstable_env, {{"TEST_TIME_UNIT", "1"}, {"TEST_TIME_DOCTEST", "2"}}),
       no_comma("TEST_TIME_UNIT", "1")}},
     {"time_before_later_checks",
      {unstable({"--report-time", "--format=bogus"}), with(unstable_env, {{"TEST_TIME_UNIT", "1"}}),
       no_comma("TEST_TIME_UNIT", "1")}},
     {"seed_variable",
      {unstable({}), with(unstable_env, {{"TEST_SHUFFLE_SEED", "-3"}}),
       "TEST_SHUFFLE_SEED is `-3`, should be a number."}},
     {"argument_not_utf8", {{"--skip", "a\xFF"}, {}, "argument 2 is not valid UTF-8 text: \"a\xEF\xBF\xBD\""}}}) {
  Outcome outcome = parse(row.arguments, row.variables);
  RUNNER_CHECK_EQ(outcome.result.kind, ParseResult::Kind::Fatal);
  // Invalid bytes are shown as the replacement character, EF BF BD in UTF-8, so the message itself
  // is valid text even though the argument was not.
  RUNNER_EXPECT_EQ(outcome.result.text, row.message);
}

RUNNER_CASE(settings_fatal_program_name_not_utf8) {
  MapEnvironment environment;
  // Calls the parser directly because parse() would put its own valid name first. The name is
  // checked like the other arguments, as number 0, and --help does not get past that check.
  ParseResult result = parse_command_line({"gold\xC0", "--help"}, environment);
  RUNNER_CHECK_EQ(result.kind, ParseResult::Kind::Fatal);
  RUNNER_EXPECT_EQ(result.text, "argument 0 is not valid UTF-8 text: \"gold\xEF\xBF\xBD\"");
}

// ---------------------------------------------------------------------------
// worker_count.

// The count, or 0 when resolving it failed.
std::size_t count_of(const RunOptions& options, const Variables& variables) {
  // MapEnvironment is a temporary that lives until the end of this statement, and worker_count
  // returns its answer by value, so nothing is needed from it afterwards.
  Result<std::size_t, Fatal> count = worker_count(options, MapEnvironment(variables));
  // Reports the failure with the Fatal's own message; without this a caller would only see a
  // mismatch against 0.
  if (!count) runner::expect(false, count.error().message);
  // Zero can stand for failure because it is not an accepted count: both --test-threads=0 and
  // TEST_THREADS=0 are errors.
  return count.value_or(0);
}

RUNNER_CASE(settings_worker_count_option_then_variable) {
  RunOptions with_option;
  with_option.test_threads = 7;
  // The option wins and the malformed variable goes unread; had it been read, the result would be
  // a Fatal and the count 0.
  RUNNER_EXPECT_EQ(count_of(with_option, Variables{{"TEST_THREADS", "bad"}}), 7u);
  RUNNER_EXPECT_EQ(count_of(RunOptions{}, Variables{{"TEST_THREADS", "3"}}), 3u);
  // The variable accepts a leading plus sign, in line with --test-threads=+4.
  RUNNER_EXPECT_EQ(count_of(RunOptions{}, Variables{{"TEST_THREADS", "+12"}}), 12u);
}

RUNNER_CASE(settings_worker_count_uses_the_cpus_this_process_may_run_on) {
  // In a child restricted to one CPU, the count is 1 whatever the machine
  // has; a TEST_THREADS that is not UTF-8 counts as unset.
  runner::check_exits(1, [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Reads the CPUs this process is allowed to use. CPU 0 need not be among them, for example in
    // a restricted container, so the test cannot simply pick it.
    RUNNER_CHECK_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    // The search for the lowest permitted CPU relies on at least one bit being set, which a
    // successful call above provides.
    int first = 0;
    while (!CPU_ISSET(first, &set)) ++first;
    // The set is emptied before reuse, otherwise the other permitted CPUs would stay in it and the
    // count could be more than 1.
    CPU_ZERO(&set);
    CPU_SET(first, &set);
    // The restriction applies to the calling thread of the child and ends with it, so later cases
    // in the parent still see their full set of CPUs.
    RUNNER_CHECK_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    // The count travels back as the exit status, which check_exits expects to be 1. The
    // undecodable variable takes the path past TEST_THREADS to the CPU count.
    std::exit(static_cast<int>(count_of(RunOptions{}, Variables{{"TEST_THREADS", not_utf8}})));
  });
}

// The row is the raw value of the variable. Empty, zero and negative values are errors here and do
// not fall back to the hardware count. The last one, 99999999999999999999, is above the 64-bit
// maximum of about 1.8 * 10^19.
RUNNER_TABLE_CASE(
    settings_worker_count_malformed_variable_is_fatal, std::string,
    {{"zero", "0"}, {"empty", ""}, {"letter", "x"}, {"negative", "-1"}, {"too_large", "99999999999999999999"}}) {
  MapEnvironment environment({{"TEST_THREADS", row}});
  Result<std::size_t, Fatal> count = worker_count(RunOptions{}, environment);
  // Success has to be ruled out before error() is used on the next line, since a Result holds
  // either a value or an error.
  RUNNER_CHECK(!count.ok());
  // Unlike the command-line option, the variable has one message for all causes, with the received
  // value between backticks.
  RUNNER_EXPECT_EQ(count.error().message, "TEST_THREADS is `" + row + "`, should be a positive integer.");
}

// ---------------------------------------------------------------------------
// Help.

RUNNER_CASE(settings_help_wins_over_later_checks_and_reads_no_environment) {
  // A malformed time variable would be fatal if it were read.
  Variables bad{{"TEST_TIME_UNIT", "bad"}, {"UNSTABLE_BOOTSTRAP", ""}};
  // Each list pairs a help request with something that would otherwise be rejected or fatal: an
  // unknown format, a wrong -Z value, or a time option that reads the malformed variable. The last
  // list shows that --h is accepted for help. An unknown option is different, because it is
  // reported even when --help is present.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--help", "--format=bogus"}, {"-h", "-Z", "other"}, unstable({"--report-time", "-h"}), {"--h"}}) {
    auto note = runner::note(arguments.front());
    Outcome outcome = parse(arguments, bad);
    RUNNER_CHECK_EQ(outcome.result.kind, ParseResult::Kind::ShowHelp);
    // Compares with render_help, so this case is about when the help appears; its wording is
    // checked against the written-out text further down.
    RUNNER_EXPECT_EQ(outcome.result.text, render_help("golden_kivo"));
  }
}

RUNNER_CASE(settings_help_program_name_as_received) {
  MapEnvironment environment;
  // The name has a path and a space, and both must appear unchanged, without shortening or
  // quoting. "-qh" also shows that short flags can be joined in one argument.
  ParseResult result = parse_command_line({"./build/golden kivo", "-qh"}, environment);
  RUNNER_CHECK_EQ(result.kind, ParseResult::Kind::ShowHelp);
  // The first line is exactly 50 characters long: 7 for "Usage: ", 19 for the name, 23 for "
  // [OPTIONS] [FILTERS...]" and 1 for the line break. A longer or shorter name needs a new length
  // here.
  RUNNER_EXPECT_EQ(result.text.substr(0, 50), "Usage: ./build/golden kivo [OPTIONS] [FILTERS...]\n");
}

// The whole help, written out line by line.
std::string expected_help(const std::string& program) {
  // Written independently of render_help, so any edit to the help has to be made in both places.
  // Descriptions start at column 24; an option too wide for that puts its description on the next
  // line. Such a line ends in a space when the option takes no value, as after --include-ignored,
  // and has none after a value hint such as n_threads. Those trailing spaces are part of the
  // comparison.
  return "Usage: " + program +
         " [OPTIONS] [FILTERS...]\n"
         "\n"
         "Options:\n"
         "        --include-ignored \n"
         "                        Run ignored and not ignored tests\n"
         "        --ignored       Run only ignored tests\n"
         "        --force-run-in-process \n"
         "                        Force case rows to run in the runner's process when\n"
         "                        the build aborts on a failure\n"
         "        --exclude-should-panic \n"
         "                        Exclude case rows marked as expected to fail\n"
         "        --test          Run tests and not benchmarks\n"
         "        --bench         Run benchmarks instead of tests\n"
         "        --list          List all tests and benchmarks\n"
         "        --fail-fast     Don't start new tests after the first failure\n"
         "    -h, --help          Display this message\n"
         "        --logfile PATH  Write logs to the specified file (deprecated)\n"
         "        --no-capture    don't capture stdout/stderr of each task, allow\n"
         "                        printing directly\n"
         "        --test-threads n_threads\n"
         "                        Number of threads used for running tests in parallel\n"
         "        --skip FILTER   Skip tests whose names contain FILTER (this flag can\n"
         "                        be used multiple times)\n"
         "    -q, --quiet         Display one character per test instead of one line.\n"
         "                        Alias to --format=terse\n"
         "        --exact         Exactly match filters rather than by substring\n"
         "        --color auto|always|never\n"
         "                        Configure coloring of output:\n"
         "                        auto = colorize if stdout is a tty and tests are run\n"
         "                        on serially (default);\n"
         "                        always = always colorize output;\n"
         "                        never = never colorize output;\n"
         "        --format pretty|terse|json|junit\n"
         "                        Configure formatting of output:\n"
         "                        pretty = Print verbose output;\n"
         "                        terse = Display one character per test;\n"
         "                        json = Output a json document;\n"
         "                        junit = Output a JUnit document\n"
         "        --show-output   Show captured stdout of successful tests\n"
         "    -Z unstable-options Enable nightly-only flags:\n"
         "                        unstable-options = Allow use of experimental features\n"
         "        --report-time   Show execution time of each test.\n"
         "                        Threshold values for colorized output can be\n"
         "                        configured via\n"
         "                        `TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
         "                        `TEST_TIME_DOCTEST` environment variables.\n"
         "                        Expected format of environment variable is\n"
         "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
         "                        Durations must be specified in milliseconds, e.g.\n"
         "                        `500,2000` means that the warn time\n"
         "                        is 0.5 seconds, and the critical time is 2 seconds.\n"
         "                        Not available for --format=terse\n"
         "        --ensure-time   Treat excess of the test execution time limit as\n"
         "                        error.\n"
         "                        Threshold values for this option can be configured via\n"
         "                        `TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
         "                        `TEST_TIME_DOCTEST` environment variables.\n"
         "                        Expected format of environment variable is\n"
         "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
         "                        `CRITICAL_TIME` here means the limit that should not\n"
         "                        be exceeded by test.\n"
         "        --shuffle       Run tests in random order\n"
         "        --shuffle-seed SEED\n"
         "                        Run tests in random order; seed the random number\n"
         "                        generator with SEED\n"
         "\n"
         "\n"
         "The FILTER string is tested against the name of all tests, and only those\n"
         "tests whose names contain the filter are run. Multiple filter strings may\n"
         "be passed, which will run all tests matching any of the filters.\n"
         "\n"
         "By default, all tests are run in parallel. This can be altered with the\n"
         "--test-threads flag when running tests (set it to 1).\n"
         "\n"
         "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
         "the tests in random order. Pass the generated \"shuffle seed\" to\n"
         "--shuffle-seed to run the tests in the same order again. Note that\n"
         "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
         "parallel.\n"
         "\n"
         "All tests have their standard output and standard error captured by default.\n"
         "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
         "Logging is not captured by default.\n"
         "\n"
         "Test Attributes:\n"
         "\n"
         "    A case is a row of the case table (`runner::CaseDescriptor`); its fields\n"
         "    mark what kind of case it is:\n"
         "\n"
         "    `entry = CaseEntry::plain_case(body)` - Marks the row as an ordinary\n"
         "        test case: `body` takes no arguments and passes by returning.\n"
         "    `entry = CaseEntry::benchmark(body)` - Marks the row as a benchmark:\n"
         "        `body` takes one measuring argument, a `runner::Bencher&`.\n"
         "    `expected_failure = ExpectedFailure::any()` - Marks the row as a case\n"
         "        that passes only if it fails. `ExpectedFailure::containing(\"text\")`\n"
         "        also requires the failure message to contain \"text\".\n"
         "    `ignore = true` - Marks the row as ignored: normal runs skip it, and\n"
         "        --ignored or --include-ignored run it.\n";
}

RUNNER_CASE(settings_full_help_for_program_name) {
  Outcome outcome = parse({"--help"});
  RUNNER_CHECK_EQ(outcome.result.kind, ParseResult::Kind::ShowHelp);
  // Goes through the parser, so it checks both that --help selects this text and that the program
  // name reaches it.
  RUNNER_EXPECT_EQ(outcome.result.text, expected_help("golden_kivo"));
}

// Calls render_help directly, since parse() always supplies a program name. The "..." simply
// appears where the name would be, and the rest of the text is the same.
RUNNER_CASE(settings_full_help_without_program_name) { RUNNER_EXPECT_EQ(render_help("..."), expected_help("...")); }

}  // namespace
}  // namespace runner
