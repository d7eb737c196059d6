/*
 * Holds the runner's options in one constant table and serves both the parser and the code that
 * asks about options from it. runner_option_set copies the rows into an OptionSet, and option_name
 * turns an Option back into the name to query. Both rely on the table's order: the set takes it as
 * help order, and spec_of uses an enumerator's number as the row's index. A compile-time check
 * ties the table to the enum, so a row that is missing, extra or out of place fails the build.
 */
#include "runner/cli/runner_option_set.hpp"

#include <cstddef>
#include <iterator>

namespace runner {

namespace {

// Short names that keep the rows of the table below compact.
constexpr ValueKind kFlag = ValueKind::Flag;
constexpr ValueKind kSingle = ValueKind::Single;

// One of the runner's options: which it is, its names, value label (for an
// option that takes a value), description and kind, and whether the help shows it.
struct OptionRow {
  // Repeats what the row's position already says, so that the compile-time check can compare the
  // two.
  Option option;
  OptionSpec spec;
  // True unless a row says otherwise, so only the row of the hidden alias spells it out.
  bool shown = true;
};

// The runner's options in help order, a row for each Option in its order; the
// hidden alias, parsed for old command lines and never shown, comes last.
constexpr OptionRow kRunnerOptions[] = {
    {Option::include_ignored, {"", "include-ignored", "", "Run ignored and not ignored tests", kFlag}},
    {Option::ignored, {"", "ignored", "", "Run only ignored tests", kFlag}},
    {Option::force_run_in_process,
     {"", "force-run-in-process", "",
      "Force case rows to run in the runner's process when the build aborts on a failure", kFlag}},
    {Option::exclude_should_panic,
     {"", "exclude-should-panic", "", "Exclude case rows marked as expected to fail", kFlag}},
    {Option::test, {"", "test", "", "Run tests and not benchmarks", kFlag}},
    {Option::bench, {"", "bench", "", "Run benchmarks instead of tests", kFlag}},
    {Option::list, {"", "list", "", "List all tests and benchmarks", kFlag}},
    {Option::fail_fast, {"", "fail-fast", "", "Don't start new tests after the first failure", kFlag}},
    {Option::help, {"h", "help", "", "Display this message", kFlag}},
    {Option::logfile, {"", "logfile", "PATH", "Write logs to the specified file (deprecated)", kSingle}},
    {Option::no_capture,
     {"", "no-capture", "", "don't capture stdout/stderr of each task, allow printing directly", kFlag}},
    {Option::test_threads,
     {"", "test-threads", "n_threads", "Number of threads used for running tests in parallel", kSingle}},
    {Option::skip,
     {"", "skip", "FILTER", "Skip tests whose names contain FILTER (this flag can be used multiple times)",
      ValueKind::Repeatable}},
    {Option::quiet,
     {"q", "quiet", "", "Display one character per test instead of one line. Alias to --format=terse", kFlag}},
    {Option::exact, {"", "exact", "", "Exactly match filters rather than by substring", kFlag}},
    {Option::color,
     {"", "color", "auto|always|never",
      "Configure coloring of output:\n"
      "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
      "always = always colorize output;\n"
      "never  = never colorize output;\n",
      kSingle}},
    {Option::format,
     {"", "format", "pretty|terse|json|junit",
      "Configure formatting of output:\n"
      "pretty = Print verbose output;\n"
      "terse  = Display one character per test;\n"
      "json   = Output a json document;\n"
      "junit  = Output a JUnit document",
      kSingle}},
    {Option::show_output, {"", "show-output", "", "Show captured stdout of successful tests", kFlag}},
    {Option::unstable,
     {"Z", "", "unstable-options",
      "Enable nightly-only flags:\n"
      "unstable-options = Allow use of experimental features",
      kSingle}},
    {Option::report_time,
     {"", "report-time", "",
      "Show execution time of each test.\n"
      "\n"
      "Threshold values for colorized output can be configured via\n"
      "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
      "`TEST_TIME_DOCTEST` environment variables.\n"
      "\n"
      "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
      "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
      "is 0.5 seconds, and the critical time is 2 seconds.\n"
      "\n"
      "Not available for --format=terse",
      kFlag}},
    {Option::ensure_time,
     {"", "ensure-time", "",
      "Treat excess of the test execution time limit as error.\n"
      "\n"
      "Threshold values for this option can be configured via\n"
      "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
      "`TEST_TIME_DOCTEST` environment variables.\n"
      "\n"
      "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
      "\n"
      "`CRITICAL_TIME` here means the limit that should not be exceeded by test.",
      kFlag}},
    {Option::shuffle, {"", "shuffle", "", "Run tests in random order", kFlag}},
    {Option::shuffle_seed,
     {"", "shuffle-seed", "SEED", "Run tests in random order; seed the random number generator with SEED", kSingle}},
    {Option::nocapture, {"", "nocapture", "", "Deprecated, use `--no-capture`", kFlag}, false},
};

// Whether row i of the table is the row of the i-th Option, for every Option:
// an option is then found at the index its enumerator gives.
constexpr bool one_row_per_option_in_order() {
  // Counts the enumerators from the last one: nocapture has the number 23, so there must be 24
  // rows. This holds only while nocapture stays last; an Option added after it would not be
  // counted, so new ones go before it.
  constexpr std::size_t options = static_cast<std::size_t>(Option::nocapture) + 1;
  // Compared first, so that the loop never indexes past the end of a table that is too short.
  if (std::size(kRunnerOptions) != options) return false;
  for (std::size_t i = 0; i < options; ++i) {
    // Two swapped rows keep the count right but fail here; without this check each would silently
    // answer for the other.
    if (static_cast<std::size_t>(kRunnerOptions[i].option) != i) return false;
  }
  return true;
}
static_assert(one_row_per_option_in_order(), "kRunnerOptions needs one row per Option, in the enum's order");

// The index needs no range check at run time, because the assertion above proves that every
// enumerator has its row. The reference stays valid for the whole run, as the table is a constant
// with static storage.
const OptionSpec& spec_of(Option option) { return kRunnerOptions[static_cast<std::size_t>(option)].spec; }

}  // namespace

// The result has 24 options with the alias and 23 without it. A set meant for RunnerArguments
// needs the alias, because asking for an option that was never registered stops the process.
OptionSet runner_option_set(bool with_hidden_alias) {
  OptionSet set;
  for (const OptionRow& row : kRunnerOptions) {
    // The spec is copied, but its texts remain views of the literals in the table, which outlive
    // any set.
    if (row.shown || with_hidden_alias) set.register_option(row.spec);
  }
  return set;
}

// The view shows a literal from the table, so callers may keep it. Option::help gives "help", and
// Option::unstable, which has no long name, gives "Z"; being one byte, that is then looked up as a
// short name, as it must be.
std::string_view option_name(Option option) {
  const OptionSpec& spec = spec_of(option);
  return spec.long_form.empty() ? spec.short_form : spec.long_form;
}

}  // namespace runner
