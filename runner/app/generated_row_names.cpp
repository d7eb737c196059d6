/*
 * Turns arbitrary texts into printable, distinct row names. Each text is walked one UTF-8 step at
 * a time, escaped and cut; numbering then compares the escaped results, so texts that become equal
 * only through escaping still get different names.
 */
#include "runner/app/generated_row_names.hpp"

#include <set>

#include "runner/support/utf8.hpp"

namespace runner {

namespace {

constexpr std::string_view kRowNameHexDigits = "0123456789abcdef";

void append_row_name_hex(std::string& out, unsigned value) {
  if (value >= 0x10) out += kRowNameHexDigits[(value >> 4) & 0xF];
  out += kRowNameHexDigits[value & 0xF];
}

// Appends the character of `step` at `text[pos]` as a row name shows it.
void append_row_name_char(std::string& out, std::string_view text, std::size_t pos, const Utf8Step& step) {
  if (!step.valid) {
    for (std::size_t i = 0; i < step.length; ++i) {
      out += "\\x";
      // Without the cast a byte such as 0xFF could be a negative char and index outside the
      // digits.
      const auto byte = static_cast<unsigned char>(text[pos + i]);
      out += kRowNameHexDigits[byte >> 4];
      out += kRowNameHexDigits[byte & 0xF];
    }
    return;
  }
  const char32_t c = step.code_point;
  if (c == '\n') {
    out += "\\n";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\t') {
    out += "\\t";
  } else if (c < 0x20 || c == 0x7F) {
    out += "\\x";
    // Here c is at most 0x7F, so the shift leaves a single digit.
    out += kRowNameHexDigits[c >> 4];
    out += kRowNameHexDigits[c & 0xF];
  } else if (c >= 0x80 && c <= 0x9F) {
    out += "\\u{";
    append_row_name_hex(out, static_cast<unsigned>(c));
    out += '}';
  } else {
    out.append(text, pos, step.length);
  }
}

}  // namespace

std::string safe_row_name(std::string_view text) {
  std::string name;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = utf8_step(text, pos);
    // A colon after a colon would make "::", which splits case names.
    const bool repeated_colon = text[pos] == ':' && !name.empty() && name.back() == ':';
    if (!repeated_colon) {
      // Tested before appending, so the last character or escape may end past the limit, but is
      // never split. A skipped colon does not get here and causes no cut.
      if (name.size() >= kLongestRowName) {
        name += "…";
        break;
      }
      append_row_name_char(name, text, pos, step);
    }
    pos += step.length;
  }
  return name;
}

std::vector<std::string> unique_row_names(const std::vector<std::string>& names) {
  std::vector<std::string> unique;
  unique.reserve(names.size());
  std::set<std::string, std::less<>> taken;
  for (std::size_t index = 0; index < names.size(); ++index) {
    std::string name = safe_row_name(names[index]);
    // The position name is checked like any other: an empty second row after a row named #2
    // becomes #2#2.
    if (name.empty()) name = "#" + std::to_string(index + 1);
    if (taken.contains(name)) {
      std::string candidate;
      // For x, x#2, x the third row finds x#2 taken and settles on x#3.
      for (std::size_t suffix = 2;; ++suffix) {
        candidate = name + "#" + std::to_string(suffix);
        if (!taken.contains(candidate)) break;
      }
      name = std::move(candidate);
    }
    // Numbered names are recorded too, and copied before the move below empties name.
    taken.insert(name);
    unique.push_back(std::move(name));
  }
  return unique;
}

}  // namespace runner
