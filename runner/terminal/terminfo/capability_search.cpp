#include "runner/terminal/terminfo/capability_search.hpp"

#include <cstdio>

#include "runner/support/concat.hpp"
#include "runner/support/terminal_platform.hpp"
#include "runner/support/utf8.hpp"

namespace runner {

namespace {

constexpr std::string_view kSharedDirectory = "/usr/share/terminfo";

// A code point in lower-case hexadecimal without leading zeros.
std::string code_point_hex(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code_point));
  return text;
}

// Whether `term` can name an entry: UTF-8 text that is a single path element
// staying inside the directory searched. A name with a slash would replace
// the directory (an absolute path) or leave it ("../x"); "." and ".." name
// directories.
bool is_entry_name(std::string_view term) {
  return !term.empty() && term != "." && term != ".." && term.find('/') == std::string_view::npos &&
         is_valid_utf8(term);
}

// `name` inside `directory`: one slash between them, none after an empty
// directory or one that already ends in a slash.
std::string joined(std::string_view directory, std::string_view name) {
  const bool slash = !directory.empty() && directory.back() != '/';
  return concat({directory, slash ? "/" : "", name});
}

}  // namespace

std::vector<std::string> capability_directories(const Environment& environment) {
  std::vector<std::string> directories;
  if (auto terminfo = environment.get("TERMINFO")) directories.push_back(std::move(*terminfo));
  auto dirs = environment.get("TERMINFO_DIRS");
  if (dirs && is_valid_utf8(*dirs)) {
    std::string_view rest = *dirs;
    for (;;) {
      const std::size_t colon = rest.find(':');
      std::string_view element = rest.substr(0, colon);
      directories.emplace_back(element.empty() ? kSharedDirectory : element);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    return directories;
  }
  if (auto home = home_directory(environment)) directories.push_back(joined(*home, ".terminfo"));
  for (std::string_view system : {std::string_view("/etc/terminfo"), std::string_view("/lib/terminfo"),
                                  kSharedDirectory, std::string_view("/boot/system/data/terminfo")}) {
    directories.emplace_back(system);
  }
  return directories;
}

std::optional<std::string> find_capability_file(std::string_view term, const Environment& environment) {
  if (!is_entry_name(term)) return std::nullopt;
  const Utf8Step step = utf8_step(term, 0);
  const std::string_view first = term.substr(0, step.length);
  const std::string hex = code_point_hex(step.code_point);
  for (const std::string& directory : capability_directories(environment)) {
    if (!path_exists(directory)) continue;
    for (std::string_view subdirectory : {first, std::string_view(hex)}) {
      std::string candidate = joined(joined(directory, subdirectory), term);
      if (path_exists(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace runner
