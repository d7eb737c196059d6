// escape_json_text on arbitrary bytes: the text in double quotes is a JSON
// string of valid UTF-8 that a strict reader takes back to the input with
// each maximal ill-formed subsequence replaced by U+FFFD (valid input reads
// back exactly), every escape is the one form the report uses for its byte,
// only ASCII bytes are escaped, and appending to a line adds the same text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/reference_utf8.hpp"
#include "runner/report/json_text.hpp"

using fuzz::require;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escape the report writes for `byte` (after the backslash), or empty
// when the byte is written as it is.
std::string expected_escape(unsigned char byte) {
  switch (byte) {
    case '"': return "\"";
    case '\\': return "\\";
    case 0x08: return "b";
    case 0x09: return "t";
    case 0x0A: return "n";
    case 0x0C: return "f";
    case 0x0D: return "r";
    default: break;
  }
  if (byte >= 0x20 && byte != 0x7F) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("u00") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// A JSON string (quotes included) read by the grammar of the JSON standard:
// no raw control characters, quote or backslash; escapes \" \\ \/ \b \f \n
// \r \t and \uXXXX, surrogates only in pairs. Raw bytes of 0x80 and above are
// taken as they are; whether they form UTF-8 is checked apart. Nothing when
// the text is not one JSON string. `canonical` is cleared when a byte is not
// written in the report's own form.
std::optional<std::string> read_json_string(std::string_view json, bool& canonical) {
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  const std::string_view body = json.substr(1, json.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size();) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == '"' || c < 0x20) return std::nullopt;
    if (c != '\\') {
      if (!expected_escape(c).empty()) canonical = false;
      out += body[i++];
      continue;
    }
    if (i + 1 >= body.size()) return std::nullopt;
    const char kind = body[i + 1];
    std::size_t used = 2;
    std::string decoded;
    switch (kind) {
      case '"': decoded = "\""; break;
      case '\\': decoded = "\\"; break;
      case '/': decoded = "/"; break;
      case 'b': decoded = "\b"; break;
      case 'f': decoded = "\f"; break;
      case 'n': decoded = "\n"; break;
      case 'r': decoded = "\r"; break;
      case 't': decoded = "\t"; break;
      case 'u': {
        const auto unit_at = [&](std::size_t at) -> long {
          if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u') return -1;
          long unit = 0;
          for (std::size_t k = at + 2; k < at + 6; ++k) {
            const int digit = hex_value(body[k]);
            if (digit < 0) return -1;
            unit = unit * 16 + digit;
          }
          return unit;
        };
        long unit = unit_at(i);
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return std::nullopt;
        used = 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          const long low = unit_at(i + 6);
          if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          used = 12;
        }
        decoded = fuzz::encode_utf8(static_cast<char32_t>(unit));
        break;
      }
      default: return std::nullopt;
    }
    if (decoded.size() != 1 ||
        body.substr(i + 1, used - 1) != expected_escape(static_cast<unsigned char>(decoded[0]))) {
      canonical = false;
    }
    out += decoded;
    i += used;
  }
  return out;
}

std::string high_bytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string escaped = runner::escape_json_text(text);

  bool canonical = true;
  const std::optional<std::string> read = read_json_string("\"" + escaped + "\"", canonical);
  const std::string mended = fuzz::replace_ill_formed(text);
  require(read.has_value(), "escaped text is not a JSON string");
  require(*read == mended, "JSON string reads back as another text than the mended input");
  require(canonical, "a byte is not written in the report's form");
  require(high_bytes(escaped) == high_bytes(mended), "a byte of 0x80 or above is changed beyond the mending");
  require(fuzz::code_points(escaped).has_value(), "escaped text is not UTF-8");

  std::string line = "{ \"name\": \"";
  runner::append_json_text(line, text);
  require(line == "{ \"name\": \"" + escaped, "appending differs from escaping");
  return 0;
}
