#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/terminal/terminfo/capability_names.hpp"

namespace runner {

// A parsed terminal description: its names and the standard capabilities it
// has, each at its place in the standard name tables (capability_names.hpp);
// an absent capability is false or empty. String values are parameterised strings.
struct CapabilityEntry {
  std::vector<std::string> names;
  std::array<bool, kStandardBooleanCount> booleans{};
  std::array<std::optional<std::int32_t>, kStandardNumberCount> numbers{};
  std::array<std::optional<std::string>, kStandardStringCount> strings{};

  friend bool operator==(const CapabilityEntry&, const CapabilityEntry&) = default;
};

// What reading a compiled description gives: the entry, or why the bytes are
// not a usable description (one of the reader's fixed reasons). The reason is
// never shown to the user (a failure only selects another terminal); it helps tests.
struct EntryReading {
  std::optional<CapabilityEntry> entry;
  std::string_view malformed;
};

// Magic numbers of the two compiled formats: 16-bit and 32-bit numbers.
inline constexpr std::uint16_t kLegacyEntryMagic = 0432;
inline constexpr std::uint16_t kExtendedNumberEntryMagic = 01036;

// The most bytes the standard sections of any compiled description can
// span: the header, names and string table of at most 32,767 bytes each, and
// the largest boolean, number and string sections.
inline constexpr std::size_t kMaxStandardEntryBytes = 12 + 32767 + 44 + 1 + 39 * 4 + 414 * 2 + 32767;

// Reads the standard sections of a compiled description (legacy or
// extended-number format). Anything malformed or cut short has no entry;
// bytes after the string table are not looked at.
EntryReading parse_capability_entry(std::string_view bytes);

// Reads at most kMaxStandardEntryBytes of the file at `path` and parses them.
// Only a regular file is read, and never in a way that blocks; anything else
// (a folder, a FIFO, a device) or an unreadable file is malformed too.
EntryReading read_capability_file(const std::string& path);

}  // namespace runner
