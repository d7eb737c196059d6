#include "runner/cli/runner_option_set.hpp"

namespace runner {

namespace {

constexpr const char* time_variables =
    "`TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
    "`TEST_TIME_DOCTEST` environment variables.\n";

void flag(OptionSet& set, const char* short_form, const char* long_form, std::string description) {
  set.register_option({short_form, long_form, "", std::move(description), ValueKind::Flag});
}

void value(OptionSet& set, const char* short_form, const char* long_form, const char* label,
           std::string description, ValueKind kind = ValueKind::Single) {
  set.register_option({short_form, long_form, label, std::move(description), kind});
}

}  // namespace

OptionSet runner_option_set(bool with_hidden_alias) {
  OptionSet set;
  flag(set, "", "include-ignored", "Run ignored and not ignored tests");
  flag(set, "", "ignored", "Run only ignored tests");
  flag(set, "", "force-run-in-process",
       "Force case rows to run in the runner's process when the build aborts on a failure");
  flag(set, "", "exclude-should-panic", "Exclude case rows marked as expected to fail");
  flag(set, "", "test", "Run tests and not benchmarks");
  flag(set, "", "bench", "Run benchmarks instead of tests");
  flag(set, "", "list", "List all tests and benchmarks");
  flag(set, "", "fail-fast", "Don't start new tests after the first failure");
  flag(set, "h", "help", "Display this message");
  value(set, "", "logfile", "PATH", "Write logs to the specified file (deprecated)");
  flag(set, "", "no-capture", "don't capture stdout/stderr of each task, allow printing directly");
  value(set, "", "test-threads", "n_threads", "Number of threads used for running tests in parallel");
  value(set, "", "skip", "FILTER", "Skip tests whose names contain FILTER (this flag can be used multiple times)",
        ValueKind::Repeatable);
  flag(set, "q", "quiet", "Display one character per test instead of one line. Alias to --format=terse");
  flag(set, "", "exact", "Exactly match filters rather than by substring");
  value(set, "", "color", "auto|always|never",
        "Configure coloring of output:\n"
        "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
        "always = always colorize output;\n"
        "never  = never colorize output;\n");
  value(set, "", "format", "pretty|terse|json|junit",
        "Configure formatting of output:\n"
        "pretty = Print verbose output;\n"
        "terse  = Display one character per test;\n"
        "json   = Output a json document;\n"
        "junit  = Output a JUnit document");
  flag(set, "", "show-output", "Show captured stdout of successful tests");
  value(set, "Z", "", "unstable-options",
        "Enable nightly-only flags:\n"
        "unstable-options = Allow use of experimental features");
  flag(set, "", "report-time",
       std::string("Show execution time of each test.\n"
                   "\n"
                   "Threshold values for colorized output can be configured via\n") +
           time_variables +
           "\n"
           "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
           "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
           "is 0.5 seconds, and the critical time is 2 seconds.\n"
           "\n"
           "Not available for --format=terse");
  flag(set, "", "ensure-time",
       std::string("Treat excess of the test execution time limit as error.\n"
                   "\n"
                   "Threshold values for this option can be configured via\n") +
           time_variables +
           "\n"
           "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
           "\n"
           "`CRITICAL_TIME` here means the limit that should not be exceeded by test.");
  flag(set, "", "shuffle", "Run tests in random order");
  value(set, "", "shuffle-seed", "SEED", "Run tests in random order; seed the random number generator with SEED");
  if (with_hidden_alias) flag(set, "", "nocapture", "Deprecated, use `--no-capture`");
  return set;
}

}  // namespace runner
