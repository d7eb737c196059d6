#pragma once

// Test support for the compiled-entry reader: the sections of a compiled
// description written byte by byte exactly as given, so tests can build
// valid files and break them on purpose. Used by *_test.cpp files and the
// fuzz targets.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/terminal/terminfo/capability_entry.hpp"
#include "runner/terminal/terminfo/capability_names.hpp"

namespace runner::testing_support {

struct EntryImage {
  std::uint16_t magic = kLegacyEntryMagic;
  std::string names = "test|a test terminal";  // written with a NUL after it
  std::vector<std::uint8_t> booleans;
  std::vector<std::int32_t> numbers;
  std::vector<std::int16_t> string_offsets;
  std::string table;
  std::string trailer;  // what follows the string table (extended capabilities)
  // Header fields that differ from the sections' real sizes.
  std::optional<std::int16_t> names_size, boolean_count, number_count, string_count, table_size;

  std::size_t number_width() const { return magic == kExtendedNumberEntryMagic ? 4 : 2; }

  std::string bytes() const {
    std::string out;
    auto put = [&out](std::int64_t value, std::size_t width) {
      for (std::size_t i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto size = [](std::optional<std::int16_t> given, std::size_t real) {
      return given ? *given : static_cast<std::int64_t>(real);
    };
    put(magic, 2);
    put(size(names_size, names.size() + 1), 2);
    put(size(boolean_count, booleans.size()), 2);
    put(size(number_count, numbers.size()), 2);
    put(size(string_count, string_offsets.size()), 2);
    put(size(table_size, table.size()), 2);
    out += names;
    out += '\0';
    for (std::uint8_t b : booleans) out += static_cast<char>(b);
    if (out.size() % 2 != 0) out += '\0';
    for (std::int32_t n : numbers) put(n, number_width());
    for (std::int16_t o : string_offsets) put(o, 2);
    out += table;
    out += trailer;
    return out;
  }
};

// A description with its capabilities by name, for tests to write entries
// and compare them readably. entry_of and named_entry convert both ways.
struct NamedEntry {
  std::vector<std::string> names;
  std::set<std::string, std::less<>> booleans;
  std::map<std::string, std::int32_t, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> strings;
};

// The place of standard capability `name` in `names`; throws for a name
// that is not standard.
inline std::size_t standard_place(std::span<const std::string_view> names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) throw std::invalid_argument("not a standard capability: " + std::string(name));
  return static_cast<std::size_t>(found - names.begin());
}

inline CapabilityEntry entry_of(const NamedEntry& named) {
  CapabilityEntry entry;
  entry.names = named.names;
  for (const std::string& name : named.booleans) entry.booleans[standard_place(kStandardBooleanNames, name)] = true;
  for (const auto& [name, value] : named.numbers) entry.numbers[standard_place(kStandardNumberNames, name)] = value;
  for (const auto& [name, value] : named.strings) entry.strings[standard_place(kStandardStringNames, name)] = value;
  return entry;
}

inline NamedEntry named_entry(const CapabilityEntry& entry) {
  NamedEntry named;
  named.names = entry.names;
  for (std::size_t i = 0; i < kStandardBooleanCount; ++i) {
    if (entry.booleans[i]) named.booleans.emplace(kStandardBooleanNames[i]);
  }
  for (std::size_t i = 0; i < kStandardNumberCount; ++i) {
    if (entry.numbers[i]) named.numbers.emplace(kStandardNumberNames[i], *entry.numbers[i]);
  }
  for (std::size_t i = 0; i < kStandardStringCount; ++i) {
    if (entry.strings[i]) named.strings.emplace(kStandardStringNames[i], *entry.strings[i]);
  }
  return named;
}

// The image of `entry` in the format of `magic`: every capability at its
// standard place, each section as long as its last present capability needs.
// Offsets are 16-bit: a table past 32,767 bytes does not fit the format.
inline EntryImage image_of(const CapabilityEntry& entry, std::uint16_t magic) {
  EntryImage image;
  image.magic = magic;
  image.names.clear();
  for (std::size_t i = 0; i < entry.names.size(); ++i) image.names += (i == 0 ? "" : "|") + entry.names[i];
  for (std::size_t i = 0; i < kStandardBooleanCount; ++i) {
    if (entry.booleans[i]) {
      image.booleans.resize(i + 1, 0);
      image.booleans[i] = 1;
    }
  }
  for (std::size_t i = 0; i < kStandardNumberCount; ++i) {
    if (!entry.numbers[i]) continue;
    image.numbers.resize(i + 1, -1);
    image.numbers[i] = *entry.numbers[i];
  }
  for (std::size_t i = 0; i < kStandardStringCount; ++i) {
    if (!entry.strings[i]) continue;
    image.string_offsets.resize(i + 1, -1);
    image.string_offsets[i] = static_cast<std::int16_t>(image.table.size());
    image.table += *entry.strings[i];
    image.table += '\0';
  }
  return image;
}

}  // namespace runner::testing_support

namespace runner {

// How a failed assertion shows an entry: its names, then its capabilities
// by name, string values quoted with their control bytes escaped.
inline void PrintTo(const CapabilityEntry& entry, std::ostream* out) {
  const testing_support::NamedEntry named = testing_support::named_entry(entry);
  for (std::size_t i = 0; i < named.names.size(); ++i) *out << (i == 0 ? "" : "|") << named.names[i];
  for (const std::string& name : named.booleans) *out << ", " << name;
  for (const auto& [name, value] : named.numbers) *out << ", " << name << '#' << value;
  for (const auto& [name, value] : named.strings) {
    *out << ", " << name << "=\"";
    for (unsigned char c : value) {
      if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
        static const char* const kHex = "0123456789ABCDEF";
        *out << "\\x" << kHex[c >> 4] << kHex[c & 0xF];
      } else {
        *out << static_cast<char>(c);
      }
    }
    *out << '"';
  }
}

}  // namespace runner
