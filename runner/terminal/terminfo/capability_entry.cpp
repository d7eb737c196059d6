#include "runner/terminal/terminfo/capability_entry.hpp"

#include <optional>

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

// The header's sizes: numbers are `number_width` bytes.
struct Header {
  std::size_t number_width;
  std::size_t names_size;
  std::size_t boolean_count;
  std::size_t number_count;
  std::size_t string_count;
  std::size_t table_size;
};

// Reads the header into `header` and checks it: known magic, no negative
// size, no section longer than the standard capabilities. Returns why it is
// malformed, or nullptr.
const char* read_header(ByteReader& in, Header& header) {
  auto fields = in.take(12);
  if (!fields) return "truncated header";
  const auto magic = static_cast<std::uint16_t>(little_endian(*fields, 0, 2));
  std::size_t number_width = 0;
  if (magic == kLegacyEntryMagic) {
    number_width = 2;
  } else if (magic == kExtendedNumberEntryMagic) {
    number_width = 4;
  } else {
    return "bad magic number";
  }
  std::size_t sizes[5];
  for (std::size_t i = 0; i < 5; ++i) {
    const std::int32_t size = little_endian(*fields, 2 + 2 * i, 2);
    if (size < 0) return "negative size in header";
    sizes[i] = static_cast<std::size_t>(size);
  }
  header = Header{number_width, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4]};
  if (header.boolean_count > kStandardBooleanCount) return "too many booleans";
  if (header.number_count > kStandardNumberCount) return "too many numbers";
  if (header.string_count > kStandardStringCount) return "too many strings";
  return nullptr;
}

// The names section: text up to its terminating NUL, split at '|'. False
// when there is no NUL.
bool read_names(std::string_view section, std::vector<std::string>& names) {
  const std::size_t end = section.find('\0');
  if (end == std::string_view::npos) return false;
  std::string_view text = section.substr(0, end);
  for (;;) {
    const std::size_t bar = text.find('|');
    names.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return true;
    text.remove_prefix(bar + 1);
  }
}

// A reading without an entry, refused for `reason` (a string literal).
EntryReading malformed(std::string_view reason) { return EntryReading{std::nullopt, reason}; }

}  // namespace

EntryReading parse_capability_entry(std::string_view bytes) {
  ByteReader in(bytes);
  Header header{};
  if (const char* reason = read_header(in, header)) return malformed(reason);

  CapabilityEntry entry;
  auto names_section = in.take(header.names_size);
  if (!names_section) return malformed("truncated names");
  if (!read_names(*names_section, entry.names)) return malformed("names not terminated");

  auto booleans = in.take(header.boolean_count);
  if (!booleans) return malformed("truncated booleans");
  for (std::size_t i = 0; i < header.boolean_count; ++i) {
    // 1 is present; 0 absent and 0376 cancelled are both "not present".
    entry.booleans[i] = (*booleans)[i] == 1;
  }

  // The numbers start on an even offset from the start of the file.
  if ((header.names_size + header.boolean_count) % 2 != 0 && !in.take(1)) {
    return malformed("truncated padding");
  }

  auto numbers = in.take(header.number_count * header.number_width);
  if (!numbers) return malformed("truncated numbers");
  for (std::size_t i = 0; i < header.number_count; ++i) {
    // Negative values mark absent (-1) or cancelled (-2) numbers.
    const std::int32_t value = little_endian(*numbers, i * header.number_width, header.number_width);
    if (value >= 0) entry.numbers[i] = value;
  }

  auto offsets = in.take(header.string_count * 2);
  if (!offsets) return malformed("truncated string offsets");
  auto table = in.take(header.table_size);
  if (!table) return malformed("truncated string table");
  for (std::size_t i = 0; i < header.string_count; ++i) {
    // Negative offsets mark absent (-1) or cancelled (-2) strings.
    const std::int32_t offset = little_endian(*offsets, i * 2, 2);
    if (offset < 0) continue;
    const auto start = static_cast<std::size_t>(offset);
    if (start >= table->size()) return malformed("string offset outside the table");
    const std::size_t end = table->find('\0', start);
    if (end == std::string_view::npos) return malformed("string not terminated");
    entry.strings[i].emplace(table->substr(start, end - start));
  }
  return EntryReading{std::move(entry), {}};
}

EntryReading read_capability_file(const std::string& path) {
  std::string bytes;
  if (auto failure = read_regular_file_prefix(path, kMaxStandardEntryBytes, bytes)) {
    switch (*failure) {
      case FileReadFailure::CannotOpen: return malformed("cannot open the file");
      case FileReadFailure::NotARegularFile: return malformed("not a regular file");
      case FileReadFailure::CannotRead: return malformed("cannot read the file");
    }
  }
  return parse_capability_entry(bytes);
}

}  // namespace runner
