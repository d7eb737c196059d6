/*
 * Tests whether text can serve as one directory name, and escapes control bytes for display; the
 * tests run in turn, so an id with several problems reports the first.
 */
#include "perch_id.hpp"

#include <cstdio>

namespace kivo {

std::optional<std::string> id_problem(std::string_view id) {
  if (id.empty()) return "it is empty";
  if (id.find('/') != std::string_view::npos) return "it contains '/'";
  if (id.front() == '.') return "it starts with '.'";
  for (char c : id) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "it contains a control character";
  }
  if (id.size() > 255) return "it is longer than 255 bytes";
  return std::nullopt;
}

std::string printable(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      // Two hex digits fit any byte, so a newline becomes \x0A: four characters and a terminating
      // null.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace kivo
