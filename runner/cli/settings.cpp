/*
 * Turns a command line and the environment into run options, and those into a plan with a worker
 * count. parse_command_line checks the encoding, parses the arguments and hands them to
 * derive_options, which ends in help, a rejected command line, a fatal error or options ready to
 * run. Where a setting has both an option and a variable, the option wins and the variable is not
 * even read. plan_run is a later step: it takes the finished options and adds the number of
 * workers.
 */
#include "runner/cli/settings.hpp"

#include <cstdint>

#include "runner/cli/environment_settings.hpp"
#include "runner/threads/hardware_threads.hpp"
#include "runner/cli/help_text.hpp"
#include "runner/support/number_parse.hpp"
#include "runner/cli/option_parser.hpp"
#include "runner/cli/runner_option_set.hpp"
#include "runner/support/concat.hpp"
#include "runner/support/utf8.hpp"

namespace runner {

namespace {

ParseResult invalid(std::string_view message) { return Invalid{std::string(message)}; }

// For "json" and "format" this reads: The "json" format is only accepted on the nightly compiler
// with -Z unstable-options.
ParseResult nightly_only(std::string_view what, std::string_view kind) {
  return Invalid{
      concat({"The \"", what, "\" ", kind, " is only accepted on the nightly compiler with -Z unstable-options"})};
}

// Deliberately without a line break: the next output continues the line.
constexpr std::string_view kLogfileWarning = "warning: `--logfile` is deprecated";

// The checks and derivations that follow a successful parse, in the order
// in which their failures take precedence.
ParseResult derive_options(const std::string& program, const RunnerArguments& args, const Environment& environment) {
  // Help comes before every other check, so `--help --color=pink` shows the help instead of
  // rejecting the color.
  if (args.is_present(Option::help)) return ShowHelp{render_help(program)};

  bool unstable = false;
  if (args.is_present(Option::unstable)) {
    // Checked before the value, so without this variable even `-Z unstable-options` is rejected.
    if (!setting_variable(environment, "UNSTABLE_BOOTSTRAP")) {
      return invalid("the option `Z` is only accepted on the nightly compiler");
    }
    if (args.first_value(Option::unstable) != "unstable-options") return invalid("Unrecognized option to `Z`");
    unstable = true;
  }

  // Only the permission is checked here; the three flags are stored at the end. When several are
  // given without it, the message names the first in this list, not the first on the command line.
  for (Option flag : {Option::force_run_in_process, Option::exclude_should_panic, Option::fail_fast}) {
    if (!unstable && args.is_present(flag)) return nightly_only(option_name(flag), "flag");
  }

  RunOptions options;
  bool report_time = args.is_present(Option::report_time);
  bool ensure_time = args.is_present(Option::ensure_time);
  if (!unstable && report_time) return nightly_only(option_name(Option::report_time), "flag");
  if (!unstable && ensure_time) return nightly_only(option_name(Option::ensure_time), "flag");
  // The variables are read only when one of the two options asks for times, so a malformed one
  // cannot stop any other run.
  if (report_time || ensure_time) {
    TimeLimits limits;
    limits.ensure_time = ensure_time;
    // Read in this order; the first malformed one ends the parse.
    for (auto [name, pair] : {std::pair{"TEST_TIME_UNIT", &limits.unit_limits},
                              std::pair{"TEST_TIME_INTEGRATION", &limits.integration_limits},
                              std::pair{"TEST_TIME_DOCTEST", &limits.doctest_limits}}) {
      // The pair's present content goes in with the call, and the result replaces it through the
      // pointer, so `limits` is filled in place and must be copied into the options after the
      // loop.
      Result<ThresholdPair, Fatal> reading = threshold_variable(environment, name, *pair);
      if (!reading) return std::move(reading).error();
      *pair = *reading;
    }
    options.time_limits = limits;
  }

  if (args.is_present(Option::shuffle)) {
    if (!unstable) return nightly_only(option_name(Option::shuffle), "flag");
    options.shuffle = true;
  } else if (unstable) {
    // The variable counts only with `-Z unstable-options`; without it the environment cannot turn
    // shuffling on.
    options.shuffle = switch_variable(environment, "TEST_SHUFFLE");
  }

  if (std::optional<std::string_view> seed = args.first_value(Option::shuffle_seed)) {
    if (!unstable) return nightly_only(option_name(Option::shuffle_seed), "option");
    // The seed may use the full range of 64 bits, so the limit is the largest such number.
    ParsedNumber parsed = parse_unsigned(*seed, UINT64_MAX);
    if (parsed.error) {
      return invalid(
          concat({"argument for --shuffle-seed must be a number (error: ", number_error_reason(*parsed.error), ")"}));
    }
    options.shuffle_seed = parsed.value;
  } else if (unstable) {
    Result<std::optional<std::uint64_t>, Fatal> reading = shuffle_seed_variable(environment);
    if (!reading) return std::move(reading).error();
    options.shuffle_seed = *reading;
  }

  bool include_ignored = args.is_present(Option::include_ignored);
  bool quiet = args.is_present(Option::quiet);
  options.exact = args.is_present(Option::exact);
  options.list = args.is_present(Option::list);
  options.skip = args.all_values(Option::skip);
  options.bench_mode = args.is_present(Option::bench);
  // Cases are off only for `--bench` alone: `--bench --test` runs both, and with neither option
  // cases run.
  options.cases_enabled = !options.bench_mode || args.is_present(Option::test);
  // Builds a value of its own from the view, which shows text inside the parsed arguments that are
  // gone once parse_command_line returns.
  if (std::optional<std::string_view> logfile = args.first_value(Option::logfile)) options.logfile.emplace(*logfile);

  bool only_ignored = args.is_present(Option::ignored);
  if (include_ignored && only_ignored)
    return invalid("the options --include-ignored and --ignored are mutually exclusive");
  // At most one of the two is true after the check above, so the order of the tests does not
  // matter.
  options.ignored_mode = include_ignored ? IgnoredMode::Include : only_ignored ? IgnoredMode::Only : IgnoredMode::Skip;

  options.filters = args.free_arguments();

  // Both spellings mean the same, and either one keeps the variable from being read.
  if (args.is_present(Option::nocapture) || args.is_present(Option::no_capture)) {
    options.no_capture = true;
  } else {
    options.no_capture = switch_variable(environment, "TEST_NOCAPTURE");
  }

  if (std::optional<std::string_view> threads = args.first_value(Option::test_threads)) {
    // The limit is the largest std::size_t, so the cast below loses nothing.
    ParsedNumber parsed = parse_unsigned(*threads, SIZE_MAX);
    if (parsed.error) {
      return invalid(concat(
          {"argument for --test-threads must be a number > 0 (error: ", number_error_reason(*parsed.error), ")"}));
    }
    // Zero is a well-formed number and passes the parse, so it needs its own test.
    if (parsed.value == 0) return invalid("argument for --test-threads must not be 0");
    options.test_threads = static_cast<std::size_t>(parsed.value);
  }

  if (std::optional<std::string_view> color = args.first_value(Option::color)) {
    if (*color == "auto") {
      options.color = ColorMode::Auto;
    } else if (*color == "always") {
      options.color = ColorMode::Always;
    } else if (*color == "never") {
      options.color = ColorMode::Never;
    } else {
      return invalid(concat({"argument for --color must be auto, always, or never (was ", *color, ")"}));
    }
  }

  // `--quiet` only sets the starting value; an explicit format replaces it, so `-q
  // --format=pretty` gives Pretty.
  options.format = quiet ? ReportFormat::Terse : ReportFormat::Pretty;
  if (std::optional<std::string_view> format = args.first_value(Option::format)) {
    if (*format == "pretty") {
      options.format = ReportFormat::Pretty;
    } else if (*format == "terse") {
      options.format = ReportFormat::Terse;
    } else if (*format == "json" || *format == "junit") {
      // Only these two formats need the permission, and the message names the one that was asked
      // for.
      if (!unstable) return nightly_only(*format, "format");
      options.format = *format == "json" ? ReportFormat::Json : ReportFormat::Junit;
    } else {
      return invalid(concat({"argument for --format must be pretty, terse, json or junit (was ", *format, ")"}));
    }
  }

  options.show_output = args.is_present(Option::show_output);
  options.force_run_in_process = args.is_present(Option::force_run_in_process);
  options.exclude_expected_failure = args.is_present(Option::exclude_should_panic);
  options.fail_fast = args.is_present(Option::fail_fast);

  // Must be worked out before the options are moved from in the next statement.
  std::string warning = options.logfile ? std::string(kLogfileWarning) : std::string();
  return Ready{std::move(options), std::move(warning)};
}

}  // namespace

ParseResult parse_command_line(const std::vector<std::string>& arguments, const Environment& environment) {
  // Covers the program's name too, as argument 0, and runs before anything else uses the texts.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!is_valid_utf8(arguments[i])) {
      return Fatal{concat(
          {"argument ", std::to_string(i), " is not valid UTF-8 text: \"", decode_utf8_lossy(arguments[i]), "\""})};
    }
  }
  // An empty list has no program name, so "..." takes its place, and the loop below then copies
  // nothing.
  std::string program = arguments.empty() ? "..." : arguments.front();
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < arguments.size(); ++i) rest.push_back(arguments[i]);

  // The hidden alias must be registered, because derive_options asks for it and an unregistered
  // name stops the process.
  Result<ParsedArguments, ArgumentError> parsed = parse_arguments(runner_option_set(true), rest);
  if (!parsed) return Invalid{std::move(parsed).error().message};
  // RunnerArguments only refers to `parsed`, which lives until this call has returned.
  return derive_options(program, RunnerArguments(*parsed), environment);
}

// The first source that gives a number wins: the option, then the variable, then the hardware. A
// malformed variable is therefore an error only when `--test-threads` is absent.
Result<std::size_t, Fatal> worker_count(const RunOptions& options, const Environment& environment) {
  if (options.test_threads) return *options.test_threads;
  Result<std::optional<std::size_t>, Fatal> reading = thread_count_variable(environment);
  if (!reading) return failed(std::move(reading).error());
  // The first star opens the result, the second the optional inside it, which is empty when the
  // variable gives no count.
  if (*reading) return **reading;
  std::size_t available = available_hardware_threads();
  // Falls back to one worker when the hardware count comes back as 0, since a plan needs at least
  // one.
  return available > 0 ? available : 1;
}

Result<RunPlan, Fatal> plan_run(RunOptions options, const Environment& environment) {
  // Must come before the options are moved into the plan, because worker_count reads them.
  Result<std::size_t, Fatal> workers = worker_count(options, environment);
  if (!workers) return failed(std::move(workers).error());
  return RunPlan{std::move(options), *workers};
}

}  // namespace runner
