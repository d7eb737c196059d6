// parse_command_line on arbitrary argument lists and environments. The
// result is the help, a rejection with one of the runner's messages, or
// settings that hold together: unstable features only in unstable mode, a
// thread count above 0, time limits from their variables, filters and skip
// values from the arguments, the logfile warning exactly when a log file is
// set. Only the variables the steps allow are read, each at most once, and
// nothing is read for the help. A malformed variable ends the parse with a
// Fatal that carries that variable's message, and every variable read by a
// parse that did not stop was well formed. Free arguments after "--" only add filters,
// a trailing "--help" turns any accepted list into the help, and variables
// the parse did not read do not matter.
//
// Input: one byte whose bits say which of the eight variables are present;
// then fields separated by NUL bytes: the value of each present variable in
// order, then the arguments, the program's name first. An argument that
// starts with byte 0x01 stands for a word of the runner's vocabulary, chosen
// by its second byte, followed by the rest of the argument. Arguments that
// are not valid UTF-8 (a fatal error) are decoded with replacement first.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "runner/support/environment.hpp"
#include "runner/cli/environment_settings.hpp"
#include "runner/cli/help_text.hpp"
#include "runner/cli/runner_option_set.hpp"
#include "runner/cli/settings.hpp"
#include "runner/support/utf8.hpp"

using fuzz::require;
using runner::ParseResult;
using runner::RunOptions;

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

constexpr const char* kVariables[] = {"UNSTABLE_BOOTSTRAP", "TEST_NOCAPTURE", "TEST_SHUFFLE",
                                      "TEST_SHUFFLE_SEED",  "TEST_TIME_UNIT", "TEST_TIME_INTEGRATION",
                                      "TEST_TIME_DOCTEST",  "TEST_THREADS"};
constexpr const char* kTimeVariables[] = {"TEST_TIME_UNIT", "TEST_TIME_INTEGRATION", "TEST_TIME_DOCTEST"};

bool set(const Values& values, std::string_view name) {
  auto found = values.find(name);
  return found != values.end() && runner::is_valid_utf8(found->second);
}

// The message of a malformed value of `name`, when reading it fails.
std::optional<std::string> reading_error(std::string_view name, const std::string& value) {
  const auto message = [](const auto& reading) -> std::optional<std::string> {
    if (!reading) return reading.error().message;
    return std::nullopt;
  };
  if (!runner::is_valid_utf8(value)) return std::nullopt;
  if (name == "TEST_SHUFFLE_SEED") return message(runner::read_shuffle_seed(value));
  if (name == "TEST_THREADS") return message(runner::read_thread_count(value));
  if (name.starts_with("TEST_TIME_")) return message(runner::read_threshold(name, value));
  return std::nullopt;
}

// The variables as given, recording each read.
class RecordingEnvironment final : public runner::Environment {
 public:
  explicit RecordingEnvironment(const Values& values) : values_(values) {}
  std::optional<std::string> get(std::string_view name) const override {
    reads.emplace_back(name);
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  mutable std::vector<std::string> reads;

 private:
  const Values& values_;
};

// What a parse did: its result, the variables it read in order, and the
// text it hands to the entry for standard output (the warning of Ready).
struct Outcome {
  ParseResult result;
  std::vector<std::string> reads;
  std::string printed;
};

Outcome run(const std::vector<std::string>& arguments, const Values& values) {
  RecordingEnvironment environment(values);
  ParseResult result = runner::parse_command_line(arguments, environment);
  std::string printed = result.kind == ParseResult::Kind::Ready ? result.text : std::string();
  return Outcome{std::move(result), environment.reads, std::move(printed)};
}

bool same(const Outcome& a, const Outcome& b) {
  return a.result == b.result && a.reads == b.reads && a.printed == b.printed;
}

bool read(const Outcome& outcome, std::string_view name) {
  return std::find(outcome.reads.begin(), outcome.reads.end(), name) != outcome.reads.end();
}

// Whether `text` is part of an argument after the program's name.
bool in_arguments(const std::vector<std::string>& arguments, std::string_view text) {
  if (arguments.empty()) return false;
  return std::any_of(arguments.begin() + 1, arguments.end(),
                     [&](const std::string& argument) { return argument.find(text) != std::string::npos; });
}

const runner::OptionSet& option_set() {
  static const runner::OptionSet set = runner::runner_option_set(true);
  return set;
}

const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list = {
        "--", "-",  "",  "unstable-options",   "json", "junit", "pretty", "terse", "auto", "always", "never",
        "0",  "+4", "=", "-qZunstable-options"};
    for (const runner::OptionSpec& spec : option_set().options()) {
      if (!spec.long_form.empty()) list.push_back("--" + std::string(spec.long_form));
      if (!spec.short_form.empty()) list.push_back("-" + std::string(spec.short_form));
    }
    return list;
  }();
  return words;
}

// The primary names of the runner's options: the long name, else the short.
bool primary_name(std::string_view name) {
  for (const runner::OptionSpec& spec : option_set().options()) {
    if (name == (spec.long_form.empty() ? spec.short_form : spec.long_form)) return true;
  }
  return false;
}

// The name a parser message inserts, when `message` is one.
std::optional<std::string> parser_message_name(std::string_view message) {
  for (auto [before, after] : {std::pair<std::string_view, std::string_view>{"Unrecognized option: '", "'"},
                               {"Argument to option '", "' missing"},
                               {"Option '", "' does not take an argument"},
                               {"Option '", "' given more than once"}}) {
    if (message.size() >= before.size() + after.size() && message.starts_with(before) && message.ends_with(after)) {
      return std::string(message.substr(before.size(), message.size() - before.size() - after.size()));
    }
  }
  return std::nullopt;
}

bool known_check_message(const std::string& message, const std::vector<std::string>& arguments) {
  std::vector<std::string> fixed = {"the option `Z` is only accepted on the nightly compiler",
                                    "Unrecognized option to `Z`",
                                    "the options --include-ignored and --ignored are mutually exclusive",
                                    "argument for --test-threads must not be 0"};
  const std::string nightly = " is only accepted on the nightly compiler with -Z unstable-options";
  for (const char* flag :
       {"force-run-in-process", "exclude-should-panic", "fail-fast", "report-time", "ensure-time", "shuffle"}) {
    fixed.push_back("The \"" + std::string(flag) + "\" flag" + nightly);
  }
  fixed.push_back("The \"shuffle-seed\" option" + nightly);
  fixed.push_back("The \"json\" format" + nightly);
  fixed.push_back("The \"junit\" format" + nightly);
  for (const char* reason : {"cannot parse integer from empty string", "invalid digit found in string",
                             "number too large to fit in target type"}) {
    fixed.push_back("argument for --shuffle-seed must be a number (error: " + std::string(reason) + ")");
    fixed.push_back("argument for --test-threads must be a number > 0 (error: " + std::string(reason) + ")");
  }
  if (std::find(fixed.begin(), fixed.end(), message) != fixed.end()) return true;
  for (std::string_view before : {"argument for --color must be auto, always, or never (was ",
                                  "argument for --format must be pretty, terse, json or junit (was "}) {
    if (message.starts_with(before) && message.ends_with(")")) {
      return in_arguments(arguments, message.substr(before.size(), message.size() - before.size() - 1));
    }
  }
  return false;
}

void check_ready(const RunOptions& options, const std::vector<std::string>& arguments, const Values& values,
                 const Outcome& outcome) {
  const bool unstable = read(outcome, "UNSTABLE_BOOTSTRAP") && set(values, "UNSTABLE_BOOTSTRAP") &&
                        in_arguments(arguments, "unstable-options");
  const bool unstable_features = options.time_limits || options.shuffle || options.shuffle_seed || options.fail_fast ||
                                 options.force_run_in_process || options.exclude_expected_failure ||
                                 options.format == runner::ReportFormat::Json ||
                                 options.format == runner::ReportFormat::Junit;
  require(!unstable_features || unstable, "unstable setting without unstable mode");
  require(!options.test_threads || *options.test_threads > 0, "zero test threads");
  require(options.cases_enabled || options.bench_mode, "cases disabled without --bench");

  require(options.time_limits.has_value() == read(outcome, "TEST_TIME_UNIT"), "time variables read without limits");
  if (options.time_limits) {
    const runner::TimeLimits defaults;
    const runner::ThresholdPair runner::TimeLimits::*pairs[] = {
        &runner::TimeLimits::unit_limits, &runner::TimeLimits::integration_limits, &runner::TimeLimits::doctest_limits};
    for (std::size_t i = 0; i < 3; ++i) {
      const runner::ThresholdPair& pair = *options.time_limits.*pairs[i];
      if (set(values, kTimeVariables[i])) {
        const auto reading = runner::read_threshold(kTimeVariables[i], values.at(kTimeVariables[i]));
        require(reading && pair == *reading, "time limits differ from their variable");
      } else {
        require(pair == defaults.*pairs[i], "time limits without a variable are not the default");
      }
    }
  }

  if (read(outcome, "TEST_SHUFFLE")) {
    require(options.shuffle == (set(values, "TEST_SHUFFLE") && values.at("TEST_SHUFFLE") != "0"), "TEST_SHUFFLE");
  }
  if (read(outcome, "TEST_SHUFFLE_SEED") && set(values, "TEST_SHUFFLE_SEED")) {
    const auto reading = runner::read_shuffle_seed(values.at("TEST_SHUFFLE_SEED"));
    require(reading && options.shuffle_seed == *reading, "seed differs from TEST_SHUFFLE_SEED");
  }
  if (read(outcome, "TEST_NOCAPTURE")) {
    require(options.no_capture == (set(values, "TEST_NOCAPTURE") && values.at("TEST_NOCAPTURE") != "0"),
            "TEST_NOCAPTURE");
  } else {
    require(options.no_capture, "capture option given but capture on");
  }

  for (const std::string& filter : options.filters) {
    require(!arguments.empty() && std::find(arguments.begin() + 1, arguments.end(), filter) != arguments.end(),
            "filter not an argument");
  }
  for (const std::string& skip : options.skip)
    require(in_arguments(arguments, skip), "skip value not in the arguments");
  if (options.logfile) require(in_arguments(arguments, *options.logfile), "log file not in the arguments");
  require(outcome.printed == (options.logfile ? "warning: `--logfile` is deprecated" : ""), "logfile warning");
}

void check(const std::vector<std::string>& arguments, const Values& values) {
  const Outcome outcome = run(arguments, values);
  require(same(run(arguments, values), outcome), "parsing is not repeatable");

  // Variables: each read at most once, TEST_THREADS never, the unstable ones
  // only after unstable mode was entered, the time limits in their order.
  for (const char* name : kVariables) {
    require(std::count(outcome.reads.begin(), outcome.reads.end(), name) <= 1, "variable read twice");
  }
  require(!read(outcome, "TEST_THREADS"), "TEST_THREADS read while parsing");
  for (const char* name : {"TEST_SHUFFLE", "TEST_SHUFFLE_SEED", "TEST_TIME_UNIT"}) {
    if (read(outcome, name)) {
      require(!outcome.reads.empty() && outcome.reads.front() == "UNSTABLE_BOOTSTRAP" &&
                  set(values, "UNSTABLE_BOOTSTRAP") && in_arguments(arguments, "unstable-options"),
              "unstable variable read outside unstable mode");
    }
  }
  std::vector<std::string> time_reads;
  for (const std::string& name : outcome.reads) {
    if (name.starts_with("TEST_TIME_")) time_reads.push_back(name);
  }
  require(std::equal(time_reads.begin(), time_reads.end(), std::begin(kTimeVariables)), "time variables out of order");

  const ParseResult& result = outcome.result;
  if (result.kind == ParseResult::Kind::Fatal) {
    // Arguments are valid text here, so only a variable can stop the parse:
    // the last one read, with its own message.
    require(!outcome.reads.empty() && set(values, outcome.reads.back()), "fatal without a malformed variable");
    require(reading_error(outcome.reads.back(), values.at(outcome.reads.back())) == result.text,
            "fatal message is not the malformed variable's");
  } else {
    for (const std::string& name : outcome.reads) {
      if (values.contains(name)) require(!reading_error(name, values.at(name)), "malformed variable read, no fatal");
    }
  }
  const std::string program = arguments.empty() ? "..." : arguments.front();
  bool parser_failure = false;
  if (result.kind == ParseResult::Kind::ShowHelp) {
    require(result.text == runner::render_help(program), "help text");
    require(outcome.reads.empty() && outcome.printed.empty(), "help reads the environment or prints");
  } else if (result.kind == ParseResult::Kind::Invalid) {
    require(outcome.printed.empty(), "output with a rejection");
    if (const std::optional<std::string> name = parser_message_name(result.text)) {
      parser_failure = true;
      require(result.text.ends_with("given more than once") ? primary_name(*name) : in_arguments(arguments, *name),
              "parser message names something else");
      require(outcome.reads.empty(), "environment read after a parser failure");
    } else {
      require(known_check_message(result.text, arguments), "unknown rejection message");
    }
  } else if (result.kind == ParseResult::Kind::Ready) {
    check_ready(result.options, arguments, values, outcome);
  }

  // Variables that were not read do not matter, even malformed ones.
  Values unread_changed = values;
  for (const char* name : kVariables) {
    if (!read(outcome, name)) unread_changed[name] = "x,y";
  }
  require(same(run(arguments, unread_changed), outcome), "a variable that was not read changes the result");

  if (arguments.empty() || std::find(arguments.begin() + 1, arguments.end(), "--") != arguments.end()) return;
  const bool value_missing =
      result.kind == ParseResult::Kind::Invalid && result.text.starts_with("Argument to option '");

  // Free arguments after "--" only add filters.
  const std::vector<std::string> extras = {"-q", "--help", "", "-", "--bogus=1"};
  std::vector<std::string> longer = arguments;
  longer.push_back("--");
  longer.insert(longer.end(), extras.begin(), extras.end());
  if (!value_missing) {
    Outcome expected = outcome;
    if (expected.result.kind == ParseResult::Kind::Ready) {
      std::vector<std::string>& filters = expected.result.options.filters;
      filters.insert(filters.end(), extras.begin(), extras.end());
    }
    require(same(run(longer, values), expected), "free arguments after -- change more than the filters");
  }

  // A flag that no check looks at, added at the end, sets its field and
  // changes nothing else, unless it was given already.
  const std::pair<const char*, bool RunOptions::*> flags[] = {{"--no-capture", &RunOptions::no_capture},
                                                              {"--exact", &RunOptions::exact},
                                                              {"--list", &RunOptions::list},
                                                              {"--show-output", &RunOptions::show_output}};
  for (const auto& [flag, field] : flags) {
    if (parser_failure) break;
    std::vector<std::string> with_flag = arguments;
    with_flag.push_back(flag);
    Outcome expected = outcome;
    if (expected.result.kind == ParseResult::Kind::Ready) expected.result.options.*field = true;
    if (field == &RunOptions::no_capture) std::erase(expected.reads, "TEST_NOCAPTURE");
    const Outcome flagged = run(with_flag, values);
    const bool repeated = flagged.result.kind == ParseResult::Kind::Invalid &&
                          flagged.result.text == "Option '" + std::string(flag + 2) + "' given more than once";
    require(repeated || same(flagged, expected), "a trailing flag changes more than its setting");
  }

  // "--help" at the end of an accepted list gives the help.
  if (!parser_failure && result.kind != ParseResult::Kind::ShowHelp) {
    std::vector<std::string> with_help = arguments;
    with_help.push_back("--help");
    const Outcome help = run(with_help, values);
    require(help.result.kind == ParseResult::Kind::ShowHelp, "a trailing --help is not the help");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> fields;
  if (size > 1) {
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t at = 0;;) {
      const std::size_t nul = rest.find('\0', at);
      fields.emplace_back(rest.substr(at, nul - at));
      if (nul == std::string_view::npos) break;
      at = nul + 1;
    }
  }
  std::size_t next = 0;
  Values values;
  for (std::size_t bit = 0; bit < 8; ++bit) {
    if ((data[0] & (1u << bit)) != 0) values[kVariables[bit]] = next < fields.size() ? fields[next++] : "";
  }
  std::vector<std::string> arguments;
  for (; next < fields.size(); ++next) {
    std::string argument = fields[next];
    if (argument.size() >= 2 && argument[0] == '\x01') {
      argument = vocabulary()[static_cast<unsigned char>(argument[1]) % vocabulary().size()] + argument.substr(2);
    }
    arguments.push_back(runner::decode_utf8_lossy(argument));
  }
  check(arguments, values);
  return 0;
}
