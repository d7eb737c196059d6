/*
 * Expands parameterised terminal strings by interpreting their percent operators in one forward
 * walk over a stack of 32-bit integers. Evaluator::run copies plain bytes and hands each operator
 * to operation, which pushes or pops values, writes output or moves the position. Conversions
 * parse their format in formatted, take their value in convert and are written by append_number.
 * Conditionals are not parsed ahead: %t and %e just jump forward with skip_branch. A null error
 * means success, and the first error ends the walk and drops the output.
 */
#include "runner/terminal/terminfo/capability_expand.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace runner {

namespace {

// %p takes one digit from 1 to 9, so the highest index it can form is 8, the last place of an
// array of this size.
constexpr std::size_t kParameterCount = 9;
// Tested after every digit, so the next step computes at most 65535 * 10 + 9 and the 32-bit field
// cannot wrap. It also bounds how much padding one conversion writes.
constexpr std::uint32_t kMaxFormatField = 65535;

// How a %d %o %x %X %s conversion is written, as in printf.
struct FormatSpec {
  bool left = false;       // '-'
  bool sign = false;       // '+'
  bool space = false;      // ' '
  bool alternate = false;  // '#'
  bool zero = false;       // a width that starts with 0
  std::uint32_t width = 0;
  // Unset differs from 0: with precision 0 the value 0 has no digits, and any precision turns zero
  // filling off.
  std::optional<std::uint32_t> precision;
};

// Appends `value` to `out` as printf writes an int with `conversion` (d, o, x
// or X) and `spec`.
void append_number(std::string& out, std::int32_t value, char conversion, const FormatSpec& spec) {
  std::string_view prefix;
  // The octal and hexadecimal conversions write the bit pattern as unsigned, so -1 with %x gives
  // ffffffff.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  unsigned base = 10;
  if (conversion == 'd') {
    if (value < 0) {
      // Negating as unsigned also works for the smallest integer, whose magnitude 2147483648 does
      // not fit a signed 32-bit value.
      magnitude = 0u - magnitude;
      prefix = "-";
    } else if (spec.sign) {
      prefix = "+";
    } else if (spec.space) {
      prefix = " ";
    }
  } else {
    base = conversion == 'o' ? 8 : 16;
    if (spec.alternate && conversion != 'o' && magnitude != 0) prefix = conversion == 'X' ? "0X" : "0x";
  }
  // The digits, written from the end of the buffer towards its front.
  const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The longest case is octal, where 32 bits need 11 digits.
  std::array<char, 16> buffer;
  std::size_t first = buffer.size();
  // The body runs once even for 0, which gives the digit 0.
  do {
    buffer[--first] = symbols[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  std::string_view digits(buffer.data() + first, buffer.size() - first);

  std::size_t zeros = 0;  // written between the prefix or fill and the digits
  if (spec.precision) {
    if (*spec.precision == 0 && value == 0) digits = {};
    // For example, 5 with %.3d has one digit and gets two zeros: 005.
    if (digits.size() < *spec.precision) zeros = *spec.precision - digits.size();
  }
  // The alternate octal form starts with a 0.
  if (conversion == 'o' && spec.alternate && zeros == 0 && (digits.empty() || digits[0] != '0')) zeros = 1;

  // For example, -5 with %5.3d has a sign, two zeros and one digit, so length is 4, fill is 1 and
  // the result is a space followed by -005.
  const std::size_t length = prefix.size() + zeros + digits.size();
  const std::size_t fill = spec.width > length ? spec.width - length : 0;
  out.reserve(out.size() + length + fill);
  // Left alignment wins over zero filling. Zero filling goes between prefix and digits, so -42
  // with %05d gives -0042; space filling goes before the prefix.
  if (spec.left) {
    out.append(prefix).append(zeros, '0').append(digits).append(fill, ' ');
  } else if (spec.zero && !spec.precision) {
    out.append(prefix).append(fill + zeros, '0').append(digits);
  } else {
    out.append(fill, ' ').append(prefix).append(zeros, '0').append(digits);
  }
}

// Where a conditional's skipped part ends: after the matching %e (when
// `stop_at_else`) or %; at the same nesting depth, or the end of the text.
std::size_t skip_branch(std::string_view text, std::size_t at, bool stop_at_else) {
  // Counts conditionals opened inside the skipped part. In "a%?b%tc%ed%;x%ey%;" the first %e is
  // met at depth 1 and passed over, %; brings the depth back to 0, and the second %e ends the skip
  // just before y.
  int depth = 0;
  while (at < text.size()) {
    if (text[at] != '%' || at + 1 >= text.size()) {
      ++at;
      continue;
    }
    const char op = text[at + 1];
    // Passes both characters at once, so the second percent sign of %% is not taken as the start
    // of another operator.
    at += 2;
    if (op == '?') {
      ++depth;
    } else if (op == ';') {
      if (depth == 0) return at;
      --depth;
    } else if (op == 'e' && stop_at_else && depth == 0) {
      return at;
    }
  }
  return at;
}

// One expansion: walks the string once with its own stack, parameters and
// variables; run() returns the bytes or the first error.
class Evaluator {
 public:
  // Keeps only a view of the text, which must outlive the evaluator. Parameters that are not given
  // stay 0.
  Evaluator(std::string_view text, std::span<const std::int32_t> parameters) : text_(text) {
    for (std::size_t i = 0; i < kParameterCount && i < parameters.size(); ++i) parameters_[i] = parameters[i];
  }

  Expansion run() {
    while (at_ < text_.size()) {
      // The position moves before the character is handled, so operation starts right after the
      // operator and may read further characters or jump.
      const char c = text_[at_++];
      if (c != '%') {
        out_ += c;
        continue;
      }
      // A percent sign or an operator cut off by the end of the text ends
      // the expansion with what was written so far.
      if (at_ >= text_.size()) break;
      if (const Error error = operation(text_[at_++])) {
        Expansion failed;
        failed.error = error;
        // Compares pointers, not text; this works because operation returns this very constant.
        if (error == kUnrecognized) failed.error += unrecognized_;
        return failed;
      }
    }
    return Expansion{std::move(out_), {}};
  }

 private:
  // An operation's failure: one of the fixed messages, or null when it succeeded.
  using Error = const char*;
  // Followed by the operator that was not recognised.
  static constexpr const char* kUnrecognized = "unrecognized format option ";

  // On an empty stack the value is left unset, so callers must test the result before using it.
  bool pop(std::int32_t& value) {
    if (stack_.empty()) return false;
    value = stack_.back();
    stack_.pop_back();
    return true;
  }

  // The next character of an operator, or nothing at the end of the text.
  std::optional<char> next() {
    // Callers treat nothing as success: the position is then at the end of the text, so run stops
    // and returns what was written before the cut-off operator.
    if (at_ >= text_.size()) return std::nullopt;
    return text_[at_++];
  }

  Error operation(char op) {
    switch (op) {
      case '%': out_ += '%'; return {};
      case 'c': {
        std::int32_t value;
        if (!pop(value)) return "stack is empty";
        // The value 0 is written as byte 0x80, not as a NUL. Other values keep their low byte, so
        // 321 (0x141) writes A.
        out_ += value == 0 ? '\x80' : static_cast<char>(static_cast<unsigned char>(value & 0xFF));
        return {};
      }
      case 'd':
      case 'o':
      case 'x':
      case 'X':
      case 's': return convert(op, FormatSpec{});
      // Plus and minus are missing from this group because they are arithmetic operators here. As
      // flags they need the colon, as in %:-5d.
      case ':':
      case '#':
      case ' ':
      case '.':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': return formatted(op);
      case 'p': {
        auto digit = next();
        if (!digit) return {};
        if (*digit < '1' || *digit > '9') return "bad param number";
        // Pushes a copy, so a later %i does not change values already on the stack.
        stack_.push_back(parameters_[static_cast<std::size_t>(*digit - '1')]);
        return {};
      }
      case 'P': {
        auto name = next();
        if (!name) return {};
        std::int32_t* slot = variable(*name);
        // The name is checked before the pop, so a bad name is reported even when the stack is
        // empty.
        if (slot == nullptr) return "bad variable name in %P";
        std::int32_t value;
        if (!pop(value)) return "stack is empty";
        *slot = value;
        return {};
      }
      case 'g': {
        auto name = next();
        if (!name) return {};
        std::int32_t* slot = variable(*name);
        if (slot == nullptr) return "bad variable name in %g";
        stack_.push_back(*slot);
        return {};
      }
      case '\'': return character_constant();
      case '{': return integer_constant();
      case 'l': {
        std::int32_t value;
        if (!pop(value)) return "stack is empty";
        // The stack holds only integers, so there is never a text whose length could be taken.
        return "a non-str was used with %l";
      }
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '<':
      case '>':
      case 'A':
      case 'O': return binary(op);
      case '!':
      case '~': {
        std::int32_t value;
        if (!pop(value)) return "stack is empty";
        stack_.push_back(op == '!' ? (value == 0 ? 1 : 0) : ~value);
        return {};
      }
      case 'i':
        // Changes the first two parameters for every later %p, as needed to turn positions counted
        // from 0 into ones counted from 1. The sum is unsigned, so the largest integer wraps
        // instead of overflowing.
        parameters_[0] = wrap(static_cast<std::uint32_t>(parameters_[0]) + 1u);
        parameters_[1] = wrap(static_cast<std::uint32_t>(parameters_[1]) + 1u);
        return {};
      case '?':
      // These only mark a conditional's bounds for skip_branch. The condition between %? and %t
      // runs as ordinary operators.
      case ';': return {};
      case 't': {
        std::int32_t value;
        if (!pop(value)) return "stack is empty";
        // On 0, goes on after the matching %e, or after %; when there is no else part. Otherwise
        // the then part simply follows.
        if (value == 0) at_ = skip_branch(text_, at_, true);
        return {};
      }
      // Reached by running to the end of a then part, so the rest is skipped up to %;. In a chain
      // "%?a%tb%ec%td%ee%;" a true first condition passes over both %e, while a false one goes on
      // at c, whose own %t decides next.
      case 'e': at_ = skip_branch(text_, at_, false); return {};
      // Kept for run, which adds it to the message.
      default: unrecognized_ = op; return kUnrecognized;
    }
  }

  // Arithmetic is done unsigned, where overflow wraps, and converted back here; since C++20 this
  // conversion is defined as modulo 2^32.
  static std::int32_t wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

  std::int32_t* variable(char name) {
    // Lower and upper case have separate slots, so %Pa and %PA do not overwrite each other.
    if (name >= 'a' && name <= 'z') return &dynamic_[static_cast<std::size_t>(name - 'a')];
    if (name >= 'A' && name <= 'Z') return &static_[static_cast<std::size_t>(name - 'A')];
    return nullptr;
  }

  Error binary(char op) {
    std::int32_t y;
    std::int32_t x;
    // The right operand was pushed last and comes off first: %{7}%{2}%- gives 5.
    if (!pop(y) || !pop(x)) return "stack is empty";
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    std::int32_t result = 0;
    switch (op) {
      case '+': result = wrap(ux + uy); break;
      case '-': result = wrap(ux - uy); break;
      case '*': result = wrap(ux * uy); break;
      case '/':
      case 'm':
        if (y == 0) return op == '/' ? "division by zero" : "remainder by zero";
        // This quotient would be 2147483648, which does not fit, and C++ leaves both the division
        // and the remainder undefined for it.
        if (x == std::numeric_limits<std::int32_t>::min() && y == -1) {
          return op == '/' ? "division overflow" : "remainder overflow";
        }
        // Rounds towards zero, so -7 and 2 give -3 with remainder -1.
        result = op == '/' ? x / y : x % y;
        break;
      case '&': result = x & y; break;
      case '|': result = x | y; break;
      case '^': result = x ^ y; break;
      case '=': result = x == y; break;
      case '<': result = x < y; break;
      case '>': result = x > y; break;
      case 'A': result = x != 0 && y != 0; break;
      case 'O': result = x != 0 || y != 0; break;
      default: break;
    }
    stack_.push_back(result);
    return {};
  }

  Error character_constant() {
    auto value = next();
    if (!value) return {};
    auto close = next();
    if (!close) return {};
    if (*close != '\'') return "malformed character constant";
    // Going through unsigned char gives bytes from 0x80 up as 128 to 255, not as negative numbers.
    stack_.push_back(static_cast<unsigned char>(*value));
    return {};
  }

  Error integer_constant() {
    std::int32_t value = 0;
    for (;;) {
      auto c = next();
      if (!c) return {};
      if (*c == '}') break;
      if (*c < '0' || *c > '9') return "bad int constant";
      const int digit = *c - '0';
      // Tested before multiplying, so value never overflows. With value 214748364 a digit 7 passes
      // and gives the largest integer, while for 8 the bound falls to 214748363 and the constant
      // is refused.
      if (value > (std::numeric_limits<std::int32_t>::max() - digit) / 10) return "int constant too large";
      value = value * 10 + digit;
    }
    stack_.push_back(value);
    return {};
  }

  // A conversion with flags, width or precision, starting at `first`.
  Error formatted(char first) {
    // The part only moves forward, so a flag after the width, or a second dot, is an invalid
    // format.
    enum class Part { Flags, Width, Precision } part = Part::Flags;
    FormatSpec spec;
    std::optional<char> c = first;
    // The colon only introduces the flags; it is not a flag itself.
    if (*c == ':') c = next();
    while (c) {
      const bool digit = *c >= '0' && *c <= '9';
      if (part == Part::Flags && (*c == '-' || *c == '+' || *c == '#' || *c == ' ')) {
        spec.left |= *c == '-';
        spec.sign |= *c == '+';
        spec.alternate |= *c == '#';
        spec.space |= *c == ' ';
      } else if (part != Part::Precision && digit) {
        // A leading 0 sets zero filling and also starts the width, to which it adds nothing. In 10
        // the 0 comes after the width has begun and is an ordinary digit.
        if (part == Part::Flags && *c == '0') spec.zero = true;
        part = Part::Width;
        spec.width = spec.width * 10 + static_cast<std::uint32_t>(*c - '0');
        if (spec.width > kMaxFormatField) return "format width overflow";
      } else if (part != Part::Precision && *c == '.') {
        part = Part::Precision;
        // A dot without digits therefore means precision 0.
        spec.precision = 0;
      } else if (part == Part::Precision && digit) {
        *spec.precision = *spec.precision * 10 + static_cast<std::uint32_t>(*c - '0');
        if (*spec.precision > kMaxFormatField) return "format precision overflow";
      } else if (*c == 'd' || *c == 'o' || *c == 'x' || *c == 'X' || *c == 's') {
        return convert(*c, spec);
      } else {
        return "invalid format specifier";
      }
      c = next();
    }
    return {};
  }

  Error convert(char conversion, const FormatSpec& spec) {
    std::int32_t value;
    // The value is taken before the conversion is looked at, so %s on an empty stack reports the
    // empty stack.
    if (!pop(value)) return "stack is empty";
    // There are no text values, so %s never has a text to write.
    if (conversion == 's') return "non-number on stack with %s";
    append_number(out_, value, conversion, spec);
    return {};
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string out_;
  char unrecognized_ = 0;
  std::vector<std::int32_t> stack_;
  std::array<std::int32_t, kParameterCount> parameters_{};
  std::array<std::int32_t, 26> dynamic_{};
  std::array<std::int32_t, 26> static_{};
};

}  // namespace

// Each call has its own evaluator, so neither stack nor variables carry over from one expansion to
// the next.
Expansion expand_capability(std::string_view capability, std::span<const std::int32_t> parameters) {
  return Evaluator(capability, parameters).run();
}

}  // namespace runner
