// The built-in forms in which the checks of runner/checks.hpp show values.
#include <charconv>
#include <cstdint>
#include <sstream>
#include <system_error>

#include "runner/checks.hpp"
#include "runner/diagnostics/demangle.hpp"
#include "runner/support/escaped_text.hpp"
#include "runner/support/utf8.hpp"

namespace runner::check_support {

namespace {

// `bytes` between `quote`s, escaped as append_escaped does.
void append_quoted(std::string& out, std::string_view bytes, char quote) {
  out += quote;
  append_escaped(out, bytes, quote);
  out += quote;
}

template <class T>
void append_number(std::string& out, T value) {
  char buffer[128];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// The digits of `value` in `base`. Every integer is written through this one
// type, so the conversion is compiled once rather than once per integer type.
void append_digits(std::string& out, unsigned long long value, int base) {
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  out.append(buffer, result.ptr);
}

}  // namespace

void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }
void append_signed(std::string& out, long long value) {
  if (value < 0) out += '-';
  // The magnitude, in unsigned arithmetic so that the lowest value has one too.
  const auto bits = static_cast<unsigned long long>(value);
  append_digits(out, value < 0 ? 0ULL - bits : bits, 10);
}
void append_unsigned(std::string& out, unsigned long long value) { append_digits(out, value, 10); }

#if defined(__SIZEOF_INT128__)
// Written digit by digit: the number conversions of the standard library
// need not take 128-bit integers.
void append_wide(std::string& out, wide_unsigned value) {
  char buffer[40];  // 2^128 - 1 has 39 digits
  char* start = buffer + sizeof buffer;
  do {
    *--start = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  out.append(start, buffer + sizeof buffer);
}
void append_wide(std::string& out, wide_signed value) {
  if (value < 0) out += '-';
  // The magnitude, in unsigned arithmetic so that the lowest value has one too.
  const auto bits = static_cast<wide_unsigned>(value);
  append_wide(out, value < 0 ? wide_unsigned{0} - bits : bits);
}
#endif
void append_floating(std::string& out, float value) { append_number(out, value); }
void append_floating(std::string& out, double value) { append_number(out, value); }
void append_floating(std::string& out, long double value) { append_number(out, value); }

void append_char_byte(std::string& out, char value) { append_quoted(out, std::string_view(&value, 1), '\''); }

void append_code_point(std::string& out, char32_t value) {
  std::string bytes;
  if (value < 0x80) {
    bytes += static_cast<char>(value);
  } else if (value < 0x800) {
    bytes += static_cast<char>(0xC0 | (value >> 6));
    bytes += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000 && (value < 0xD800 || value > 0xDFFF)) {
    bytes += static_cast<char>(0xE0 | (value >> 12));
    bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value >= 0x10000 && value <= 0x10FFFF) {
    bytes += static_cast<char>(0xF0 | (value >> 18));
    bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    // A surrogate or a number past U+10FFFF is no character: its number.
    out += "'\\u{";
    append_digits(out, value, 16);
    out += "}'";
    return;
  }
  append_quoted(out, bytes, '\'');
}

void append_text(std::string& out, std::string_view value) { append_quoted(out, value, '"'); }

void append_pointer(std::string& out, const void* value) {
  if (value == nullptr) {
    out += "nullptr";
    return;
  }
  out += "0x";
  append_digits(out, reinterpret_cast<std::uintptr_t>(value), 16);
}

void append_unknown(std::string& out, const std::type_info& type) {
  out += "{?} ";
  out += demangle(type.name());
}

void append_more(std::string& out, std::size_t more) { out += ", … (" + std::to_string(more) + " more)"; }

struct StreamText::State {
  std::ostringstream stream;
};

StreamText::StreamText() : state_(new State) {}
StreamText::~StreamText() { delete state_; }
std::ostream& StreamText::stream() { return state_->stream; }
std::string StreamText::take() { return std::move(state_->stream).str(); }

}  // namespace runner::check_support
