/*
 * Parses command-line arguments against a set of registered options, answers queries about the
 * outcome and renders the option help. `register_option` fills the set first; `parse_arguments`
 * then records each option it meets as an index into that set, with the value at the same position
 * of a parallel list. ParsedArguments receives a copy of the set along with both lists, so a
 * queried name can be resolved to the same index. Bad user input comes back as an ArgumentError,
 * while misuse by the program itself aborts.
 */
#include "runner/cli/option_parser.hpp"

#include <cstdio>
#include <cstdlib>

#include "runner/support/concat.hpp"
#include "runner/support/utf8.hpp"

namespace runner {

namespace {

// Names fill the first 24 columns and descriptions the next 54, so a description line ends by
// column 78 unless a single word is longer than 54 bytes.
constexpr std::size_t name_column = 24;
constexpr std::size_t description_width = 54;
constexpr std::string_view white_space = " \t\n\r\v\f";

// A programming error in the use of the parser: no user input can cause it,
// so the process stops at once.
[[noreturn]] void programming_error(std::string_view what, std::string_view name) {
  // A string_view need not end in a null byte, hence the explicit lengths.
  std::fprintf(stderr, "option parser: %.*s: '%.*s'\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(name.size()), name.data());
  std::fflush(stderr);
  std::abort();
}

// The words are views into `line`, so its text must outlive them. Runs of white space count as one
// separator, and no empty word is produced.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(white_space, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = line.find_first_of(white_space, pos);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// Appends the description cut into output lines of at most
// `description_width` bytes, each after the first on a new line indented to
// the description column; words of different source lines never share an
// output line.
void append_description(std::string& block, std::string_view description) {
  // Trimming both ends keeps line breaks around the text from mattering; a blank description adds
  // nothing to the block.
  std::size_t first = description.find_first_not_of(white_space);
  if (first == std::string_view::npos) return;
  std::size_t last = description.find_last_not_of(white_space);
  std::string_view text = description.substr(first, last - first + 1);

  bool any_line = false;
  std::size_t start = 0;
  // The last line sets `start` to size + 1, which ends the loop. A blank source line has no words
  // and so leaves no gap in the output.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    bool open = false;
    std::size_t width = 0;
    for (std::string_view word : split_words(text.substr(start, end - start))) {
      // The 1 is the joining space: at width 50 a 3-byte word still fits (54), a 4-byte word
      // starts a new line. A word longer than the limit is put on its own line uncut.
      if (open && width + 1 + word.size() <= description_width) {
        block += ' ';
        block += word;
        width += 1 + word.size();
        continue;
      }
      if (any_line) {
        block += '\n';
        block.append(name_column, ' ');
      }
      block += word;
      width = word.size();
      open = true;
      any_line = true;
    }
    start = end + 1;
  }
}

// Lays out one option. For example, "-h, --help " after the 4-space indent takes 15 bytes, so 9
// spaces follow before the description.
std::string help_block(const OptionSpec& spec, bool any_short) {
  std::string block = "    ";
  if (!spec.short_form.empty()) {
    block += '-';
    block += spec.short_form;
    block += spec.long_form.empty() ? " " : ", ";
  } else if (any_short) {
    // As wide as "-x, ", so long names line up whether or not an option has a short form.
    block += "    ";
  }
  if (!spec.long_form.empty()) {
    block += "--";
    block += spec.long_form;
    block += ' ';
  }
  if (spec.value_kind != ValueKind::Flag) block += spec.value_label;
  // Strictly less, so at least one space is added after the names; at 24 bytes or more the
  // description starts on the next line.
  if (block.size() < name_column) {
    block.append(name_column - block.size(), ' ');
  } else {
    block += '\n';
    block.append(name_column, ' ');
  }
  append_description(block, spec.description);
  return block;
}

Failed<ArgumentError> unrecognized(std::string_view name) {
  return failed(ArgumentError{concat({"Unrecognized option: '", name, "'"})});
}

Failed<ArgumentError> value_missing(std::string_view name) {
  return failed(ArgumentError{concat({"Argument to option '", name, "' missing"})});
}

Failed<ArgumentError> flag_with_value(std::string_view name) {
  return failed(ArgumentError{concat({"Option '", name, "' does not take an argument"})});
}

}  // namespace

void OptionSet::register_option(OptionSpec spec) {
  std::string_view short_name = spec.short_form;
  std::string_view long_name = spec.long_form;
  if (short_name.empty() && long_name.empty()) programming_error("option without a name", spec.description);
  // A short name is one ASCII character other than "-", so that it can stand
  // in a cluster and be told apart from the option terminator.
  if (!short_name.empty() &&
      (short_name.size() != 1 || static_cast<unsigned char>(short_name[0]) >= 0x80 || short_name[0] == '-')) {
    programming_error("short name must be one character", short_name);
  }
  // Lookups send a one-byte name to the short names, so such a long name could never be found.
  if (long_name.size() == 1) programming_error("long name must have at least two characters", long_name);
  if (!short_name.empty() && find_short(short_name)) programming_error("short name registered twice", short_name);
  if (!long_name.empty() && find_long(long_name)) programming_error("long name registered twice", long_name);
  // The position here is the option's index from now on; it also sets the order of the help
  // blocks.
  options_.push_back(spec);
}

std::optional<std::size_t> OptionSet::find_short(std::string_view name) const {
  // An option without a short form stores an empty one, which an empty name would otherwise match.
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].short_form == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> OptionSet::find_long(std::string_view name) const {
  // The same guard for long names: it makes "--=x" unrecognized instead of matching an option that
  // has only a short form.
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].long_form == name) return i;
  }
  return std::nullopt;
}

// `occurrences` and `values` must have equal length: entry k of one belongs to entry k of the
// other.
ParsedArguments::ParsedArguments(OptionSet options, std::vector<std::size_t> occurrences,
                                 std::vector<std::string> values, std::vector<std::string> free_arguments)
    : options_(std::move(options)),
      occurrences_(std::move(occurrences)),
      values_(std::move(values)),
      free_arguments_(std::move(free_arguments)) {}

// Takes names without dashes and chooses short or long by length, as the parser does. Either name
// of an option gives the same index.
std::size_t ParsedArguments::index_of(std::string_view name) const {
  std::optional<std::size_t> index = name.size() == 1 ? options_.find_short(name) : options_.find_long(name);
  if (!index) programming_error("query for an option that was never registered", name);
  return *index;
}

bool ParsedArguments::is_present(std::string_view name) const {
  const std::size_t index = index_of(name);
  for (std::size_t option : occurrences_) {
    if (option == index) return true;
  }
  return false;
}

std::optional<std::string_view> ParsedArguments::first_value(std::string_view name) const {
  const std::size_t index = index_of(name);
  // A flag has an empty string recorded as its value; returning nullopt keeps that from passing
  // for a real one.
  if (options_.options()[index].value_kind == ValueKind::Flag) return std::nullopt;
  for (std::size_t k = 0; k < occurrences_.size(); ++k) {
    if (occurrences_[k] == index) return values_[k];
  }
  return std::nullopt;
}

// Values come back in command-line order, and the list is empty for a flag or an absent option.
std::vector<std::string> ParsedArguments::all_values(std::string_view name) const {
  const std::size_t index = index_of(name);
  std::vector<std::string> values;
  if (options_.options()[index].value_kind == ValueKind::Flag) return values;
  for (std::size_t k = 0; k < occurrences_.size(); ++k) {
    if (occurrences_[k] == index) values.push_back(values_[k]);
  }
  return values;
}

Result<ParsedArguments, ArgumentError> parse_arguments(const OptionSet& option_set,
                                                       const std::vector<std::string>& arguments) {
  const std::vector<OptionSpec>& options = option_set.options();
  std::vector<std::size_t> occurrences;
  std::vector<std::string> values;
  std::vector<std::string> free_arguments;
  // Records an occurrence of the option at `index` (a flag's value is empty).
  auto add = [&occurrences, &values](std::size_t index, std::string_view value) {
    occurrences.push_back(index);
    values.push_back(std::string(value));
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      while (++i < arguments.size()) free_arguments.push_back(arguments[i]);
      break;
    }
    // An empty argument and a lone "-" are free arguments, not options.
    if (argument.size() < 2 || argument[0] != '-') {
      free_arguments.push_back(argument);
      continue;
    }

    if (argument[1] == '-') {
      std::string_view body = std::string_view(argument).substr(2);
      // Only the first "=" separates: "--name=a=b" has the value "a=b", and "--name=" has an empty
      // value, not a missing one.
      std::size_t equals = body.find('=');
      std::string_view name = body.substr(0, equals);
      // "--h" is "-h": a one-byte name is always a short name.
      std::optional<std::size_t> index = name.size() == 1 ? option_set.find_short(name) : option_set.find_long(name);
      if (!index) return unrecognized(name);
      if (options[*index].value_kind == ValueKind::Flag) {
        if (equals != std::string_view::npos) return flag_with_value(name);
        add(*index, {});
      } else if (equals != std::string_view::npos) {
        add(*index, body.substr(equals + 1));
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like, even with a leading "-"; advancing
        // `i` keeps it from being parsed again.
        add(*index, arguments[++i]);
      } else {
        return value_missing(name);
      }
      continue;
    }

    // A cluster of short options; a value option takes the rest of the
    // argument, or else the next argument, and ends the cluster.
    std::string_view cluster = argument;
    std::size_t pos = 1;
    while (pos < cluster.size()) {
      // A whole character, so that a message names it whole.
      std::size_t length = utf8_step(cluster, pos).length;
      std::string_view name = cluster.substr(pos, length);
      std::optional<std::size_t> index = length == 1 ? option_set.find_short(name) : std::nullopt;
      if (!index) return unrecognized(name);
      pos += length;
      if (options[*index].value_kind == ValueKind::Flag) {
        add(*index, {});
        continue;
      }
      if (pos < cluster.size()) {
        // The rest is taken literally: if "j" takes a value, "-j4" gives "4" but "-j=4" gives
        // "=4".
        add(*index, cluster.substr(pos));
      } else if (i + 1 < arguments.size()) {
        add(*index, arguments[++i]);
      } else {
        return value_missing(name);
      }
      break;
    }
  }

  // Repetition is judged only once the whole list was read, so a grammar
  // failure anywhere takes precedence; the first repeated option in
  // registration order is reported under its primary name.
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].value_kind == ValueKind::Repeatable) continue;
    std::size_t count = 0;
    // Short and long forms share an index, so giving one of each counts as two.
    for (std::size_t option : occurrences) count += option == i ? 1 : 0;
    if (count > 1) {
      std::string_view primary = options[i].long_form.empty() ? options[i].short_form : options[i].long_form;
      return failed(ArgumentError{concat({"Option '", primary, "' given more than once"})});
    }
  }
  return ParsedArguments(option_set, std::move(occurrences), std::move(values), std::move(free_arguments));
}

std::string options_help(const OptionSet& option_set, std::string_view brief) {
  bool any_short = false;
  // Settled before the first block is built, since one short name anywhere shifts the layout of
  // all blocks without one.
  for (const OptionSpec& spec : option_set.options()) any_short = any_short || !spec.short_form.empty();
  std::string text(brief);
  text += "\n\nOptions:\n";
  for (const OptionSpec& spec : option_set.options()) {
    text += help_block(spec, any_short);
    text += '\n';
  }
  return text;
}

}  // namespace runner
