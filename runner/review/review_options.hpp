#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/review/screen.hpp"

namespace runner::review {

// What the command does: ask for each pending value, list them, or accept
// or reject them all without asking.
enum class ReviewMode { Ask, List, AcceptAll, RejectAll };

// The command line of golden-review, parsed. With `from`, the pending files
// are read from that folder and the golden files lie below `root`;
// otherwise they lie beside each other below the `folders`.
struct ReviewOptions {
  ReviewMode mode = ReviewMode::Ask;
  ColourChoice colour = ColourChoice::Auto;
  std::vector<std::filesystem::path> folders;
  std::optional<std::filesystem::path> from;
  std::filesystem::path root = ".";
  bool help = false;
};

// The options, or why the command line is not valid: `error` is then not
// empty and `options` is not to be used.
struct ParsedOptions {
  ReviewOptions options;
  std::string error;
};

ParsedOptions parse_review_options(const std::vector<std::string_view>& arguments);

// The text --help prints.
std::string_view review_help();

}  // namespace runner::review
