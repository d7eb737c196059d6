/*
 * Writes durations as decimal seconds. One form splits the nanoseconds into whole seconds and a
 * remainder and prints the sum with as few digits as possible and no exponent; the other prints a
 * given number of decimals and an "s".
 */
#include "runner/report/seconds_text.hpp"

#include <charconv>
#include <cstdio>
#include <cstdint>
#include <string_view>

namespace runner {

std::string shortest_decimal(double value) {
  // The scientific form carries the shortest round-trip digits; they are
  // placed around the decimal point here instead of behind an exponent.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc{}) return "0";
  std::string_view form(buffer, static_cast<std::size_t>(end - buffer));

  std::string text;
  if (!form.empty() && form.front() == '-') {
    text += '-';
    form.remove_prefix(1);
  }
  const std::size_t e = form.find('e');
  if (e == std::string_view::npos) return std::string(form);  // not finite
  std::string digits;
  for (char c : form.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = form.substr(e + 1);
  // std::from_chars accepts a minus sign but not a plus, so "+03" would otherwise leave the
  // exponent at 0.
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // Digits before the decimal point.
  const long point = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(digits.size());
  // `point` is how many digits stand before the decimal point. 0.00025 has digits 25 and point -3,
  // giving 0.00025; 1500 has digits 15 and point 4, giving 1500; 1.07 has digits 107 and point 1,
  // giving 1.07.
  if (point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-point), '0');
    text += digits;
  } else if (point >= count) {
    text += digits;
    text.append(static_cast<std::size_t>(point - count), '0');
  } else {
    text.append(digits, 0, static_cast<std::size_t>(point));
    text += '.';
    text.append(digits, static_cast<std::size_t>(point));
  }
  return text;
}

std::string seconds_text(Duration duration) {
  constexpr std::int64_t per_second = 1'000'000'000;
  std::int64_t seconds = duration.count() / per_second;
  std::int64_t nanos = duration.count() % per_second;
  // Division truncates toward zero, so a negative duration leaves a negative remainder. For -0.25
  // s, 0 and -250000000 become -1 and 750000000, which still add up to -0.25.
  if (nanos < 0) {
    nanos += per_second;
    --seconds;
  }
  return shortest_decimal(static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9);
}

std::string fixed_seconds(Duration duration, int decimals) {
  char text[64];
  double seconds = static_cast<double>(duration.count()) / 1e9;
  std::snprintf(text, sizeof text, "%.*fs", decimals, seconds);
  return text;
}

}  // namespace runner
