#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/result.hpp"

namespace runner {

// Whether an option takes no value (at most once), one value (at most once),
// or a value on each of any number of occurrences.
enum class ValueKind { Flag, Single, Repeatable };

// One registered option. `short_form` is empty or one ASCII character,
// `long_form` empty or at least two characters, and not both are empty.
// The texts are views: what they show (literals, as a rule) outlives the set.
struct OptionSpec {
  std::string_view short_form;
  std::string_view long_form;
  std::string_view value_label;
  std::string_view description;
  ValueKind value_kind = ValueKind::Flag;
};

// The registered options in registration order, which is also help order.
// A malformed or duplicate registration stops the process (programming error).
class OptionSet {
 public:
  // Appends `spec`; named so because `register` is reserved in C++.
  void register_option(OptionSpec spec);

  const std::vector<OptionSpec>& options() const { return options_; }

  // The index of the option with this short or long name, if registered.
  std::optional<std::size_t> find_short(std::string_view name) const;
  std::optional<std::size_t> find_long(std::string_view name) const;

 private:
  std::vector<OptionSpec> options_;
};

// The occurrences of the registered options in argument order and the free
// arguments. An occurrence is kept as the option's index in its set and, at
// the same place in a second list, the value it carries (always empty for a
// flag). Queries take a name of one byte as a short name and any other as
// a long name; asking for a name that was never registered stops the process
// (programming error). A value is a view into this object.
class ParsedArguments {
 public:
  // No options registered, none given.
  ParsedArguments() = default;
  ParsedArguments(OptionSet options, std::vector<std::size_t> occurrences, std::vector<std::string> values,
                  std::vector<std::string> free_arguments);

  bool is_present(std::string_view name) const;
  // The value of the option's first occurrence; none for a flag or an absent option.
  std::optional<std::string_view> first_value(std::string_view name) const;
  std::vector<std::string> all_values(std::string_view name) const;
  const std::vector<std::string>& free_arguments() const { return free_arguments_; }

 private:
  std::size_t index_of(std::string_view name) const;

  OptionSet options_;
  std::vector<std::size_t> occurrences_;
  std::vector<std::string> values_;
  std::vector<std::string> free_arguments_;
};

// Why an argument list was rejected: one of the parser's four messages.
struct ArgumentError {
  std::string message;
  friend bool operator==(const ArgumentError&, const ArgumentError&) = default;
};

// Parses `arguments` (without the program's name) against `option_set`:
// the parsed arguments, or why they were rejected. Writes nothing.
Result<ParsedArguments, ArgumentError> parse_arguments(const OptionSet& option_set,
                                                       const std::vector<std::string>& arguments);

// The brief, a line break, an empty line, "Options:" and one block per option
// in registration order, each followed by a line break.
std::string options_help(const OptionSet& option_set, std::string_view brief);

}  // namespace runner
