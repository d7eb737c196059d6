/*
 * Builds the project's paths from the root set at build time and turns paths into text with
 * forward slashes.
 */
#include "paths.hpp"

#include <algorithm>

#include "utf8.hpp"

namespace golden {

std::filesystem::path project_root() { return std::filesystem::path(GOLDEN_PROJECT_ROOT); }

std::filesystem::path default_tool_path() {
  std::filesystem::path tool = project_root() / "target" / "debug" / "kivo";
  // The name has no extension yet, so this adds ".exe" and replaces nothing.
  tool.replace_extension("exe");
  return tool;
}

std::filesystem::path golden_dir() { return project_root() / "tests/golden/kivo"; }

std::string slash_text(const std::filesystem::path& path) {
  std::string text = decode_utf8_lossy(path.native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace golden
