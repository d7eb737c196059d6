#include "runner/cli/runner_option_set.hpp"

namespace runner {

namespace {

constexpr ValueKind kFlag = ValueKind::Flag;
constexpr ValueKind kSingle = ValueKind::Single;

// The runner's options in help order: short name, long name, value label
// (for an option that takes a value), description, kind.
constexpr OptionSpec kRunnerOptions[] = {
    {"", "include-ignored", "", "Run ignored and not ignored tests", kFlag},
    {"", "ignored", "", "Run only ignored tests", kFlag},
    {"", "force-run-in-process", "",
     "Force case rows to run in the runner's process when the build aborts on a failure", kFlag},
    {"", "exclude-should-panic", "", "Exclude case rows marked as expected to fail", kFlag},
    {"", "test", "", "Run tests and not benchmarks", kFlag},
    {"", "bench", "", "Run benchmarks instead of tests", kFlag},
    {"", "list", "", "List all tests and benchmarks", kFlag},
    {"", "fail-fast", "", "Don't start new tests after the first failure", kFlag},
    {"h", "help", "", "Display this message", kFlag},
    {"", "logfile", "PATH", "Write logs to the specified file (deprecated)", kSingle},
    {"", "no-capture", "", "don't capture stdout/stderr of each task, allow printing directly", kFlag},
    {"", "test-threads", "n_threads", "Number of threads used for running tests in parallel", kSingle},
    {"", "skip", "FILTER", "Skip tests whose names contain FILTER (this flag can be used multiple times)",
     ValueKind::Repeatable},
    {"q", "quiet", "", "Display one character per test instead of one line. Alias to --format=terse", kFlag},
    {"", "exact", "", "Exactly match filters rather than by substring", kFlag},
    {"", "color", "auto|always|never",
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;\n",
     kSingle},
    {"", "format", "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document",
     kSingle},
    {"", "show-output", "", "Show captured stdout of successful tests", kFlag},
    {"Z", "", "unstable-options",
     "Enable nightly-only flags:\n"
     "unstable-options = Allow use of experimental features",
     kSingle},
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
     kFlag},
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
     kFlag},
    {"", "shuffle", "", "Run tests in random order", kFlag},
    {"", "shuffle-seed", "SEED", "Run tests in random order; seed the random number generator with SEED", kSingle},
};

// Parsed for old command lines, never shown in the help.
constexpr OptionSpec kHiddenAlias = {"", "nocapture", "", "Deprecated, use `--no-capture`", kFlag};

}  // namespace

OptionSet runner_option_set(bool with_hidden_alias) {
  OptionSet set;
  for (const OptionSpec& spec : kRunnerOptions) set.register_option(spec);
  if (with_hidden_alias) set.register_option(kHiddenAlias);
  return set;
}

}  // namespace runner
