#include "runner/report/xml_text.hpp"

#include "runner/support/utf8.hpp"

namespace runner {

namespace {

constexpr std::string_view kOpen = "<![CDATA[";
constexpr std::string_view kClose = "]]>";
constexpr std::string_view kLineFeed = "]]>&#xA;<![CDATA[";

// The length of the XML-forbidden character at `i` of valid UTF-8 `text`,
// or 0 when the character there is allowed.
std::size_t forbidden_length(std::string_view text, std::size_t i) {
  const unsigned char byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20) return byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
  // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
  if (byte == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
      (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
    return 3;
  }
  return 0;
}

// At least the size of the CDATA form of `text`, found by reading it once,
// so that the form is built in one allocation.
std::size_t cdata_size_bound(std::string_view text) {
  std::size_t size = kOpen.size() + text.size() + kClose.size();
  for (char c : text) {
    if (c == '\n') {
      size += kLineFeed.size() - 1;
    } else if (c == '<' || c == ']') {
      size += 12;  // at most one of the two replacements, which add 12 bytes
    } else if (static_cast<unsigned char>(c) < 0x20) {
      size += 2;  // a control byte replaced by U+FFFD
    }
  }
  return size;
}

}  // namespace

std::string escape_xml_attribute(std::string_view bytes) {
  std::string storage;
  const std::string_view text = as_utf8_text(bytes, storage);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\n': out += "&#xA;"; continue;
      default: break;
    }
    if (std::size_t length = forbidden_length(text, i); length != 0) {
      out += kReplacementCharacter;
      i += length - 1;
      continue;
    }
    out += text[i];
  }
  return out;
}

void append_cdata(std::string& out, std::string_view bytes) {
  std::string storage;
  const std::string_view text = as_utf8_text(bytes, storage);
  out.reserve(out.size() + cdata_size_bound(text));
  out += kOpen;
  // Where the text's own sections start: an empty section is removed only
  // after this point, never the opening of the wrap itself.
  const std::size_t content_start = out.size();
  // Bytes that need no change are copied in runs.
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != ']' && byte != '<' && byte != 0xEF) continue;
    const std::string_view rest = text.substr(i);
    std::size_t length = 0;
    std::string_view replacement;
    if (rest.starts_with("]]>")) {
      length = 3;
      replacement = "]]]]><![CDATA[>";
    } else if (rest.starts_with("<?")) {
      length = 2;
      replacement = "<]]><![CDATA[?";
    } else if (byte == '\n') {
      length = 1;
      replacement = kLineFeed;
    } else if ((length = forbidden_length(text, i)) != 0) {
      replacement = kReplacementCharacter;
    } else {
      continue;
    }
    out.append(text, plain_from, i - plain_from);
    plain_from = i + length;
    i += length - 1;
    // A section opened just before a line feed (by the previous line feed,
    // or by the text itself) would be closed at once; it is dropped together
    // with the close, which is what removing every "<![CDATA[]]>" after the
    // replacements comes to.
    if (byte == '\n' && out.size() >= content_start + kOpen.size() && std::string_view(out).ends_with(kOpen)) {
      out.resize(out.size() - kOpen.size());
      replacement.remove_prefix(kClose.size());
    }
    out += replacement;
  }
  out.append(text, plain_from, text.size() - plain_from);
  out += kClose;
}

std::string to_cdata(std::string_view text) {
  std::string out;
  append_cdata(out, text);
  return out;
}

}  // namespace runner
