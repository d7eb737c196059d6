/*
 * Turns the command line into ReviewOptions in one pass from left to right, stopping at the first
 * argument it cannot accept. Rules that involve several options, such as --root needing --from,
 * are checked after the loop, so the order in which those options are given does not matter.
 * Failures come back as a message in ParsedOptions, not as an exception, and the caller must test
 * that message before using the options.
 */
#include "runner/review/review_options.hpp"

#include "runner/support/concat.hpp"

namespace runner::review {

namespace {

// The message must not be empty, since an empty error is how callers recognise success. The
// options returned with it are plain defaults, not what was parsed so far.
ParsedOptions invalid(std::string message) { return {{}, std::move(message)}; }

}  // namespace

ParsedOptions parse_review_options(const std::vector<std::string_view>& arguments) {
  ReviewOptions options;
  // Holds the mode option as it was typed, both to detect a conflict and to name it in the
  // message. It views the caller's argument text, which has to outlive this call only.
  std::optional<std::string_view> chosen_mode;
  // Needed because options.root already starts as ".", so its value cannot tell whether --root was
  // given.
  bool root_given = false;
  bool only_folders = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" counts as a folder name, and so does whatever follows "--": in "-- --list", the
    // folder is "--list".
    if (only_folders || argument == "-" || !argument.starts_with('-')) {
      options.folders.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      only_folders = true;
      continue;
    }
    // "--name=value" or "--name value" for the options that take one.
    std::string_view name = argument;
    // Unset means no '=' was present, while "--from=" gives a value that is set but empty; the two
    // lead to different messages.
    std::optional<std::string_view> value;
    // Only the first '=' splits, so "--from=a=b" yields the name "--from" and the value "a=b".
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const bool takes_value = name == "--from" || name == "--root" || name == "--color";
    if (takes_value && !value) {
      if (i + 1 == arguments.size()) return invalid(concat({"option ", name, " needs a value"}));
      // Takes the next argument whatever it looks like, even one starting with '-', and advances i
      // so that the loop does not parse it again.
      value = arguments[++i];
    } else if (!takes_value && value) {
      return invalid(concat({"option ", name, " takes no value"}));
    }

    if (name == "--help" || name == "-h") {
      // Parsing goes on after --help, so an invalid argument later in the line is still reported
      // as an error.
      options.help = true;
    } else if (name == "--list" || name == "--accept-all" || name == "--reject-all") {
      // Repeating the same mode is allowed; only two different ones conflict, such as --list with
      // --accept-all.
      if (chosen_mode && *chosen_mode != name)
        return invalid(concat({"options ", *chosen_mode, " and ", name, " cannot be used together"}));
      chosen_mode = name;
      options.mode = name == "--list"         ? ReviewMode::List
                     : name == "--accept-all" ? ReviewMode::AcceptAll
                                              : ReviewMode::RejectAll;
    } else if (name == "--from") {
      if (value->empty()) return invalid("option --from needs a folder");
      options.from = std::filesystem::path(*value);
    } else if (name == "--root") {
      if (value->empty()) return invalid("option --root needs a folder");
      options.root = std::filesystem::path(*value);
      root_given = true;
    } else if (name == "--color") {
      if (*value == "auto") {
        options.colour = ColourChoice::Auto;
      } else if (*value == "always") {
        options.colour = ColourChoice::Always;
      } else if (*value == "never") {
        options.colour = ColourChoice::Never;
      } else {
        return invalid(concat({"argument for --color must be auto, always, or never (was ", *value, ")"}));
      }
    } else {
      return invalid(concat({"unknown option ", name}));
    }
  }
  if (root_given && !options.from) return invalid("option --root needs --from");
  // Must come before the default folder is added below, or every use of --from would be refused
  // for having a folder. With --from, folders therefore ends up holding "." as well, and the
  // caller has to look at from first.
  if (options.from && !options.folders.empty()) return invalid("folders cannot be given with --from");
  if (options.folders.empty()) options.folders.emplace_back(".");
  return {std::move(options), {}};
}

// The view is of a string literal, so it stays valid for the whole run of the program.
std::string_view review_help() {
  return "Usage: golden-review [OPTIONS] [FOLDER...]\n"
         "\n"
         "Reviews pending golden values: each file NAME.pending holds a new value for\n"
         "the golden file NAME beside it. The pending files below each FOLDER (the\n"
         "current folder by default) are shown one by one, in order of their paths,\n"
         "with their difference from the golden file, and for each one a key decides:\n"
         "  a  accept: the golden file takes the new value and the pending file goes\n"
         "  r  reject: the pending file goes and the golden file stays\n"
         "  s  skip:   both stay, for a later review\n"
         "  q  quit:   this one and those after it stay\n"
         "Version-control folders and build folders (with a CMakeCache.txt) are not\n"
         "searched, and links are not followed.\n"
         "\n"
         "Options:\n"
         "  --list            show the pending values and their differences; ask nothing\n"
         "  --accept-all      accept every pending value without asking\n"
         "  --reject-all      reject every pending value without asking\n"
         "  --from DIR        take the pending files from DIR, where DIR/PATH.pending is\n"
         "                    the new value of ROOT/PATH (such as a folder of a CI run's\n"
         "                    artefacts)\n"
         "  --root ROOT       the project root for --from (default: the current folder)\n"
         "  --color WHEN      auto, always or never (default auto: colour when standard\n"
         "                    output is a terminal and NO_COLOR is unset or empty)\n"
         "  -h, --help        show this text\n"
         "\n"
         "Exit status: 0 when no pending value is left, 1 when some are left (listed,\n"
         "skipped, or not reached after quitting), 2 for a bad command line or a file\n"
         "that could not be read or written (the message names it).\n"
         "Without --list, --accept-all or --reject-all, standard input must be a terminal.\n";
}

}  // namespace runner::review
