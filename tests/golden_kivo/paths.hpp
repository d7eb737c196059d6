#pragma once

#include <filesystem>
#include <string>

namespace golden {

// The project's root directory, fixed when the executable is built; the
// tool and the golden files are found below it.
std::filesystem::path project_root();

// Where the build puts the tool under test: <root>/target/debug/kivo.exe.
// Does not look at the environment.
std::filesystem::path default_tool_path();

// The directory of the golden files: <root>/tests/golden/kivo.
std::filesystem::path golden_dir();

// A path as text with every backslash turned into a forward slash; bytes
// that are not valid UTF-8 become U+FFFD. Nothing else changes.
std::string slash_text(const std::filesystem::path& path);

}  // namespace golden
