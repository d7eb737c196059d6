/*
 * Builds the whole help text as one string: a usage line, the option blocks laid out by
 * `options_help`, and a fixed explanation. The option blocks follow the registered options, while
 * the explanation is written by hand, so a change to an option it mentions has to be repeated
 * there. Nothing is printed here; the caller receives the string.
 */
#include "runner/cli/help_text.hpp"

#include "runner/cli/runner_option_set.hpp"
#include "runner/support/concat.hpp"

namespace runner {

namespace {

// What follows the option blocks: how filters, threads, ordering and capture
// behave, and how a case table row is marked. Lines stay within 76 columns.
constexpr const char* explanation =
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

}  // namespace

// The name goes in unchanged, so an empty one would leave two spaces after "Usage:".
std::string render_help(const std::string& program_name) {
  // The usage line is passed as the brief, which `options_help` puts ahead of its "Options:"
  // heading.
  std::string help =
      options_help(runner_option_set(false), concat({"Usage: ", program_name, " [OPTIONS] [FILTERS...]"}));
  // The option text already ends with a newline, so these two leave two blank lines before the
  // explanation.
  append(help, {"\n\n", explanation});
  return help;
}

}  // namespace runner
