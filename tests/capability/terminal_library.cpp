// The library's readers of compiled files are declared only for its own
// tools; they are what lets each file be read by its path.
#define NCURSES_INTERNALS 1
#include <curses.h>
#include <term.h>

// Frees what the library's reader allocated (declared in a header that needs
// the library's build configuration).
extern "C" void _nc_free_termtype2(TERMTYPE2*);

#include "tests/capability/terminal_library.hpp"

namespace differential {

namespace {

// How the library marks a string capability that is absent or cancelled.
const char* const kAbsentString = nullptr;
const char* const kCancelledString = reinterpret_cast<const char*>(-1);

}  // namespace

std::optional<LibraryEntry> library_read_file(const std::string& path) {
  TERMTYPE2 type{};
  if (_nc_read_file_entry(path.c_str(), &type) != 1) return std::nullopt;
  LibraryEntry entry;
  entry.names = type.term_names != nullptr ? type.term_names : "";
  for (int i = 0; i < BOOLCOUNT; ++i) {
    if (type.Booleans[i] == 1) entry.booleans.insert(boolnames[i]);
  }
  for (int i = 0; i < NUMCOUNT; ++i) {
    if (type.Numbers[i] >= 0) entry.numbers.emplace_back(numnames[i], type.Numbers[i]);
  }
  for (int i = 0; i < STRCOUNT; ++i) {
    const char* value = type.Strings[i];
    if (value != kAbsentString && value != kCancelledString) entry.strings.emplace_back(strnames[i], value);
  }
  _nc_free_termtype2(&type);
  return entry;
}

std::optional<std::string> library_expand(const char* capability, std::span<const std::int32_t> parameters) {
  long p[9] = {};
  for (std::size_t i = 0; i < 9 && i < parameters.size(); ++i) p[i] = parameters[i];
  const char* result = tiparm(capability, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  if (result == nullptr) return std::nullopt;
  return std::string(result);
}

}  // namespace differential
