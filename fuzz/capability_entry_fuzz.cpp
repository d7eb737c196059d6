// The compiled-entry reader on arbitrary bytes: it never reads outside them
// (the sanitizers watch), reads nothing past the standard sections, gives
// only well-formed values, and what it reads survives being written back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "runner/terminal/terminfo/capability_entry.hpp"
#include "runner/terminal/terminfo/capability_entry_test_support.hpp"

using fuzz::require;
using runner::CapabilityEntry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const runner::EntryReading reading = runner::parse_capability_entry(bytes);
  const std::optional<CapabilityEntry>& entry = reading.entry;
  if (!entry) return 0;

  // What follows the string table is never looked at.
  const std::string longer = std::string(bytes) + std::string("\0\x01\xFF|%", 5);
  const runner::EntryReading again = runner::parse_capability_entry(longer);
  require(again.entry == entry, "trailing bytes change the entry");

  // Values as the format allows them.
  require(!entry->names.empty(), "no names");
  for (const std::string& name : entry->names) {
    require(name.find('\0') == std::string::npos && name.find('|') == std::string::npos, "bad name");
  }
  for (const auto& value : entry->numbers) require(!value || *value >= 0, "negative number");
  for (const auto& value : entry->strings) require(!value || value->find('\0') == std::string::npos, "NUL in string");

  // Written back in the same format (when its strings fit the 16-bit
  // offsets), it reads as the same entry.
  const auto magic = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const runner::testing_support::EntryImage image = runner::testing_support::image_of(*entry, magic);
  if (image.table.size() <= 32767) {
    const runner::EntryReading rewritten = runner::parse_capability_entry(image.bytes());
    require(rewritten.entry == entry, "entry does not survive being written back");
  }
  return 0;
}
