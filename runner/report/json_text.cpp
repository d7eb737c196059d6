#include "runner/report/json_text.hpp"

#include "runner/support/utf8.hpp"

namespace runner {

void append_json_text(std::string& out, std::string_view bytes) {
  // A JSON text must be UTF-8: an ill-formed sequence is replaced first, as
  // the XML escapes do it, so that both reports show the same text.
  std::string storage;
  const std::string_view text = as_utf8_text(bytes, storage);
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    char short_form = 0;
    switch (byte) {
      case '"': short_form = '"'; break;
      case '\\': short_form = '\\'; break;
      case '\b': short_form = 'b'; break;
      case '\t': short_form = 't'; break;
      case '\n': short_form = 'n'; break;
      case '\f': short_form = 'f'; break;
      case '\r': short_form = 'r'; break;
      default:
        if (byte >= 0x20 && byte != 0x7F) continue;
    }
    // Copy the run of plain bytes before this one in one piece.
    out.append(text, plain_from, i - plain_from);
    plain_from = i + 1;
    out += '\\';
    if (short_form != 0) {
      out += short_form;
    } else {
      out += "u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  out.append(text, plain_from, text.size() - plain_from);
}

std::string escape_json_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_json_text(out, text);
  return out;
}

}  // namespace runner
