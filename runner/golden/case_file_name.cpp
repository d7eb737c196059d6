#include "runner/golden/case_file_name.hpp"

#include "runner/support/utf8.hpp"

namespace runner::golden {

namespace {

void append_percent_byte(std::string& out, unsigned char byte) {
  constexpr std::string_view kUpperHex = "0123456789ABCDEF";
  out += '%';
  out += kUpperHex[byte >> 4];
  out += kUpperHex[byte & 0xF];
}

// Whether the byte at the start of a well-formed character is written as %HH.
bool escaped_in_file_name(const Utf8Step& step, char byte, bool starts_part) {
  if (!step.valid) return true;
  const char32_t c = step.code_point;
  return byte == '/' || byte == '\\' || byte == '%' || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||
         (starts_part && byte == '.');
}

// Appends one part of a case name (no "::" in it) as one file name.
void append_file_name_part(std::string& out, std::string_view part) {
  for (std::size_t pos = 0; pos < part.size();) {
    const Utf8Step step = utf8_step(part, pos);
    if (escaped_in_file_name(step, part[pos], pos == 0)) {
      for (std::size_t i = 0; i < step.length; ++i) append_percent_byte(out, static_cast<unsigned char>(part[pos + i]));
    } else {
      out.append(part, pos, step.length);
    }
    pos += step.length;
  }
}

}  // namespace

CaseFileName case_file_name(std::string_view case_name) {
  CaseFileName result;
  // Parts are found from the left, as the reports split a case's name.
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = case_name.find("::", start);
    const std::string_view part =
        case_name.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start);
    if (part.empty()) {
      result.name.clear();
      result.refusal = "the case name '" + std::string(case_name) +
                       "' names no golden file: it is empty, or a \"::\" in it has nothing on one side";
      return result;
    }
    if (start > 0) result.name += '/';
    append_file_name_part(result.name, part);
    if (separator == std::string_view::npos) return result;
    start = separator + 2;
  }
}

}  // namespace runner::golden
