#pragma once

// The system's terminal library as the differential tests use it: reading a
// compiled description file and expanding a parameterised string. Kept apart
// so its macros do not leak into the tests.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace differential {

// A description as the library reads it: its names text and the values of
// the standard capabilities, absent and cancelled ones left out.
struct LibraryEntry {
  std::string names;
  std::set<std::string> booleans;
  std::vector<std::pair<std::string, int>> numbers;
  std::vector<std::pair<std::string, std::string>> strings;
};

// The description in the file at `path`, or nothing when the library refuses it.
std::optional<LibraryEntry> library_read_file(const std::string& path);

// The library's expansion of `capability` with up to nine parameters (the
// rest 0), or nothing when it returns no string. The expansion stops at the
// first NUL byte, as the library returns a C string.
std::optional<std::string> library_expand(const char* capability, std::span<const std::int32_t> parameters);

}  // namespace differential
