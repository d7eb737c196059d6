#include "runner/terminal/terminfo/capability_entry.hpp"

#include <optional>

#include "runner/terminal/terminfo/capability_names.hpp"
#include "runner/support/terminal_platform.hpp"

namespace runner {

namespace {

// A cursor over the file's bytes: hands out the next pieces in order and
// never one that reaches past their end.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - position_; }

  // The next `count` bytes, or nothing when fewer remain.
  std::optional<std::string_view> take(std::size_t count) {
    if (count > remaining()) return std::nullopt;
    std::string_view piece = bytes_.substr(position_, count);
    position_ += count;
    return piece;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Little-endian signed integer of `width` bytes (2 or 4) at `at` in `bytes`.
std::int32_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  if (width == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(value);
}

// The header's sizes, checked: known magic, no negative size, no section
// longer than the standard capabilities; numbers are `number_width` bytes.
struct Header {
  std::size_t number_width;
  std::size_t names_size;
  std::size_t boolean_count;
  std::size_t number_count;
  std::size_t string_count;
  std::size_t table_size;
};

std::variant<Header, MalformedEntry> read_header(ByteReader& in) {
  auto fields = in.take(12);
  if (!fields) return MalformedEntry{"truncated header"};
  const auto magic = static_cast<std::uint16_t>(little_endian(*fields, 0, 2));
  std::size_t number_width = 0;
  if (magic == kLegacyEntryMagic) {
    number_width = 2;
  } else if (magic == kExtendedNumberEntryMagic) {
    number_width = 4;
  } else {
    return MalformedEntry{"bad magic number"};
  }
  std::int32_t sizes[5];
  for (std::size_t i = 0; i < 5; ++i) {
    sizes[i] = little_endian(*fields, 2 + 2 * i, 2);
    if (sizes[i] < 0) return MalformedEntry{"negative size in header"};
  }
  Header header{number_width,
                static_cast<std::size_t>(sizes[0]),
                static_cast<std::size_t>(sizes[1]),
                static_cast<std::size_t>(sizes[2]),
                static_cast<std::size_t>(sizes[3]),
                static_cast<std::size_t>(sizes[4])};
  if (header.boolean_count > kStandardBooleanCount) return MalformedEntry{"too many booleans"};
  if (header.number_count > kStandardNumberCount) return MalformedEntry{"too many numbers"};
  if (header.string_count > kStandardStringCount) return MalformedEntry{"too many strings"};
  return header;
}

// The names section: text up to its terminating NUL, split at '|'.
std::variant<std::vector<std::string>, MalformedEntry> read_names(std::string_view section) {
  const std::size_t end = section.find('\0');
  if (end == std::string_view::npos) return MalformedEntry{"names not terminated"};
  std::string_view text = section.substr(0, end);
  std::vector<std::string> names;
  for (;;) {
    const std::size_t bar = text.find('|');
    names.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return names;
}

}  // namespace

EntryReading parse_capability_entry(std::string_view bytes) {
  ByteReader in(bytes);
  auto header_or = read_header(in);
  if (auto* malformed = std::get_if<MalformedEntry>(&header_or)) return *malformed;
  const Header header = std::get<Header>(header_or);

  CapabilityEntry entry;
  auto names_section = in.take(header.names_size);
  if (!names_section) return MalformedEntry{"truncated names"};
  auto names = read_names(*names_section);
  if (auto* malformed = std::get_if<MalformedEntry>(&names)) return *malformed;
  entry.names = std::move(std::get<std::vector<std::string>>(names));

  auto booleans = in.take(header.boolean_count);
  if (!booleans) return MalformedEntry{"truncated booleans"};
  for (std::size_t i = 0; i < header.boolean_count; ++i) {
    // 1 is present; 0 absent and 0376 cancelled are both "not present".
    if ((*booleans)[i] == 1) entry.booleans.emplace(kStandardBooleanNames[i]);
  }

  // The numbers start on an even offset from the start of the file.
  if ((header.names_size + header.boolean_count) % 2 != 0 && !in.take(1)) {
    return MalformedEntry{"truncated padding"};
  }

  auto numbers = in.take(header.number_count * header.number_width);
  if (!numbers) return MalformedEntry{"truncated numbers"};
  for (std::size_t i = 0; i < header.number_count; ++i) {
    // Negative values mark absent (-1) or cancelled (-2) numbers.
    const std::int32_t value = little_endian(*numbers, i * header.number_width, header.number_width);
    if (value >= 0) entry.numbers.emplace(kStandardNumberNames[i], value);
  }

  auto offsets = in.take(header.string_count * 2);
  if (!offsets) return MalformedEntry{"truncated string offsets"};
  auto table = in.take(header.table_size);
  if (!table) return MalformedEntry{"truncated string table"};
  for (std::size_t i = 0; i < header.string_count; ++i) {
    // Negative offsets mark absent (-1) or cancelled (-2) strings.
    const std::int32_t offset = little_endian(*offsets, i * 2, 2);
    if (offset < 0) continue;
    const auto start = static_cast<std::size_t>(offset);
    if (start >= table->size()) return MalformedEntry{"string offset outside the table"};
    const std::size_t end = table->find('\0', start);
    if (end == std::string_view::npos) return MalformedEntry{"string not terminated"};
    entry.strings.emplace(kStandardStringNames[i], table->substr(start, end - start));
  }
  return entry;
}

EntryReading read_capability_file(const std::filesystem::path& path) {
  auto bytes = read_regular_file_prefix(path, kMaxStandardEntryBytes);
  if (auto* failure = std::get_if<FileReadFailure>(&bytes)) {
    switch (*failure) {
      case FileReadFailure::CannotOpen: return MalformedEntry{"cannot open the file"};
      case FileReadFailure::NotARegularFile: return MalformedEntry{"not a regular file"};
      case FileReadFailure::CannotRead: return MalformedEntry{"cannot read the file"};
    }
  }
  return parse_capability_entry(std::get<std::string>(bytes));
}

}  // namespace runner
