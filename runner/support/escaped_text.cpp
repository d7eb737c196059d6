/*
 * Walks the text one UTF-8 step at a time, copying well-formed multi-byte characters whole and
 * appending escapes for ill-formed bytes and for single bytes that need them.
 */
#include "runner/support/escaped_text.hpp"

#include "runner/support/utf8.hpp"

namespace runner {

namespace {

void append_hex_byte(std::string& out, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out += "\\x";
  // The high four bits pick the first digit, the low four the second: 27 gives \x1b.
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

}  // namespace

void append_escaped(std::string& out, std::string_view bytes, char quote) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Step step = utf8_step(bytes, pos);
    if (!step.valid) {
      for (std::size_t i = 0; i < step.length; ++i) append_hex_byte(out, static_cast<unsigned char>(bytes[pos + i]));
    } else if (step.length > 1) {
      out.append(bytes, pos, step.length);
    } else {
      const char c = bytes[pos];
      // With a NUL `quote`, a NUL byte in the text must not match here, so it goes on to become
      // \x00.
      if (c == '\\' || (c == quote && quote != '\0')) {
        out += '\\';
        out += c;
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        append_hex_byte(out, static_cast<unsigned char>(c));
      } else {
        out += c;
      }
    }
    pos += step.length;
  }
}

}  // namespace runner
