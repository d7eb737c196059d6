#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/cli/option_parser.hpp"

namespace runner {

// The runner's options in help order, the hidden alias last. The table in
// runner_option_set.cpp gives each its names, value label, help and kind once;
// code names an option only through this enum, so the compiler checks the name.
enum class Option {
  include_ignored,
  ignored,
  force_run_in_process,
  exclude_should_panic,
  test,
  bench,
  list,
  fail_fast,
  help,
  logfile,
  no_capture,
  test_threads,
  skip,
  quiet,
  exact,
  color,
  format,
  show_output,
  unstable,  // -Z: its value unstable-options allows the nightly-only options
  report_time,
  ensure_time,
  shuffle,
  shuffle_seed,
  nocapture,  // the deprecated --nocapture: parsed, never shown
};

// The runner's options in help order; with `with_hidden_alias` the
// deprecated `--nocapture` is registered after them (parsed, never shown).
OptionSet runner_option_set(bool with_hidden_alias);

// The name that gives `option` on a command line, without its dashes: the
// long name, or the short name of an option that has none ("Z").
std::string_view option_name(Option option);

// A command line parsed against runner_option_set(true), asked by Option.
// It answers as ParsedArguments does, and refers to `parsed`, which outlives it.
class RunnerArguments {
 public:
  explicit RunnerArguments(const ParsedArguments& parsed) : parsed_(parsed) {}

  bool is_present(Option option) const { return parsed_.is_present(option_name(option)); }
  std::optional<std::string_view> first_value(Option option) const { return parsed_.first_value(option_name(option)); }
  std::vector<std::string> all_values(Option option) const { return parsed_.all_values(option_name(option)); }
  const std::vector<std::string>& free_arguments() const { return parsed_.free_arguments(); }

 private:
  const ParsedArguments& parsed_;
};

}  // namespace runner
