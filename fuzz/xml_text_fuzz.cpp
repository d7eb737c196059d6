// escape_xml_attribute and to_cdata on arbitrary bytes. Both give text on
// one line, made only of characters that XML allows, that an XML reader
// takes back to the input "mended": invalid UTF-8 replaced as the decoder
// does it and each character that XML forbids replaced by U+FFFD, nothing
// else. The reader's own rules apply on top: in an attribute a raw tab or
// carriage return reads as a space, and a raw carriage return anywhere reads
// as a line feed. to_cdata is also the same as its definition applied
// literally (four replacements in turn, then the wrap). Its fourth step,
// which removes every empty section, also removes one that the text itself
// opens right before a line feed; read-back is checked for every text
// without that "<![CDATA[" and line feed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/reference_utf8.hpp"
#include "runner/report/xml_text.hpp"
#include "runner/support/utf8.hpp"

using fuzz::require;

namespace {

constexpr std::string_view kOpen = "<![CDATA[";
constexpr std::string_view kClose = "]]>";

bool xml_char(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The input as the report must carry it.
std::string mended(std::string_view bytes) {
  const std::optional<std::u32string> characters = fuzz::code_points(runner::decode_utf8_lossy(bytes));
  require(characters.has_value(), "decoding gives invalid UTF-8");
  std::string out;
  for (char32_t c : *characters) out += fuzz::encode_utf8(xml_char(c) ? c : 0xFFFD);
  return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
    out.append(text, at, found - at);
    out += to;
  }
  out.append(text, at);
  return out;
}

std::string literal_cdata(const std::string& text) {
  std::string out = replace_all(text, "]]>", "]]]]><![CDATA[>");
  out = replace_all(out, "<?", "<]]><![CDATA[?");
  out = replace_all(out, "\n", "]]>&#xA;<![CDATA[");
  out = replace_all(out, "<![CDATA[]]>", "");
  return std::string(kOpen) + out + std::string(kClose);
}

// Whether every character of `text` is one that XML allows; false for
// invalid UTF-8.
bool xml_text(std::string_view text) {
  const std::optional<std::u32string> characters = fuzz::code_points(text);
  if (!characters) return false;
  for (char32_t c : *characters) {
    if (!xml_char(c)) return false;
  }
  return true;
}

// XML's end-of-line handling: CR LF and a lone CR become LF.
std::string end_of_lines(std::string_view raw) {
  return replace_all(replace_all(std::string(raw), "\r\n", "\n"), "\r", "\n");
}

// The value of an attribute written as `raw` between double quotes, as an
// XML reader gives it; nothing when `raw` is not allowed there.
std::optional<std::string> read_attribute(std::string_view raw) {
  if (!xml_text(raw) || raw.find_first_of("<\"") != std::string_view::npos) return std::nullopt;
  const std::string text = end_of_lines(raw);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '&') {
      const std::size_t end = text.find(';', i);
      if (end == std::string::npos) return std::nullopt;
      const std::string_view name = std::string_view(text).substr(i + 1, end - i - 1);
      // The predefined entities and the line-feed reference; nothing else is
      // written.
      static const std::map<std::string_view, char> kReferences = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                                                                   {"quot", '"'}, {"apos", '\''}, {"#xA", '\n'},
                                                                   {"#xa", '\n'}, {"#10", '\n'}};
      const auto found = kReferences.find(name);
      if (found == kReferences.end()) return std::nullopt;
      out += found->second;
      i = end + 1;
      continue;
    }
    // Attribute-value normalisation: raw white space reads as a space.
    out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    ++i;
  }
  return out;
}

// The character data of element content made only of CDATA sections and
// "&#xA;" references, as an XML reader gives it; nothing when `raw` is
// anything else.
std::optional<std::string> read_cdata_content(std::string_view raw) {
  if (!xml_text(raw)) return std::nullopt;
  std::string out;
  while (!raw.empty()) {
    if (raw.starts_with("&#xA;")) {
      out += '\n';
      raw.remove_prefix(5);
      continue;
    }
    if (!raw.starts_with(kOpen)) return std::nullopt;
    raw.remove_prefix(kOpen.size());
    const std::size_t close = raw.find(kClose);
    if (close == std::string_view::npos) return std::nullopt;
    out += end_of_lines(raw.substr(0, close));
    raw.remove_prefix(close + kClose.size());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string expected = mended(bytes);

  const std::string attribute = runner::escape_xml_attribute(bytes);
  require(attribute.find('\n') == std::string::npos, "attribute value has a line break");
  const std::optional<std::string> value = read_attribute(attribute);
  require(value.has_value(), "attribute value is not well-formed");
  require(*value == replace_all(replace_all(expected, "\t", " "), "\r", " "),
          "attribute value reads back as another text");

  const std::string cdata = runner::to_cdata(bytes);
  require(cdata == literal_cdata(expected), "CDATA form differs from its definition");
  require(cdata.find('\n') == std::string::npos, "CDATA form has a line break");
  require(cdata.find("<?") == std::string::npos, "CDATA form has a processing-instruction start");
  const std::optional<std::string> content = read_cdata_content(cdata);
  require(content.has_value(), "CDATA form is not well-formed content");
  if (expected.find("<![CDATA[\n") == std::string::npos) {
    require(*content == replace_all(expected, "\r", "\n"), "CDATA form reads back as another text");
  }

  std::string appended = "<system-out>";
  runner::append_cdata(appended, bytes);
  require(appended == "<system-out>" + cdata, "appending differs from to_cdata");
  return 0;
}
