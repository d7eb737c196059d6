#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Checks that compare values and show them when they fail.
//
//   #include "runner/checks.hpp"
//
//   RUNNER_CASE(parses_a_number) {
//     runner::check_eq(parse("42"), 42);
//     runner::check_near(ratio(), 0.5, 1e-9, "the ratio drifted");
//     runner::check_contains(greeting(), "hello");
//     runner::check_throws<std::invalid_argument>([] { parse("x"); }, "not a number");
//     runner::expect_eq(count(), 3u);  // recorded; the case goes on
//   }
//
// check_eq, check_ne, check_lt, check_le, check_gt and check_ge compare two
// values with ==, !=, <, <=, > and >= (two integers of any signedness by
// value, and an integer and a floating-point number by their exact values;
// two C arrays compare their elements, orderings in dictionary order), and
// on failure fail the case at the caller's line and column and end its body
// with a CaseFailure, whose message is
//   assertion `left == right` failed: <text>
//     left: <left value>
//    right: <right value>
// (": <text>" only when a text is given and not empty). Each value is shown
// as it was compared: a float beside a double as the double it widens to,
// an array beside a pointer as its address. When check_eq's two
// values are texts, at least one of several lines, the message goes on with
// the line diff that turns the right text into the left one: "-" lines are
// the right's, "+" lines the left's. check_near, check_contains and
// check_throws fail in the same way with their own messages.
//
// expect_eq ... expect_throws and expect are the soft checks: a failure is
// recorded and the case goes on; when the case ends it fails at the first
// recorded failure with all their messages, each after the first headed by a
// line "at <file>:<line>:<column>:", and the failure the case raised, if any,
// last.
//
// A failed check is recorded on its case before anything else happens, so
// code that catches the CaseFailure (`catch (...)`, check_throws) only ends
// the body early: the case fails all the same. While an exception unwinds
// (the check runs in a destructor), a failed check is recorded and returns,
// as a soft check does, since raising there would end the process. A check
// that fails on a thread that runs no case (a thread the case started, a
// static object's destructor) ends the process with status 101, naming the
// check's position.
//
// A passing check formats nothing and allocates nothing; values are shown
// only when it fails, as show_value shows them: through runner::Printer<T>
// when it is specialised for the type (a static `print(const T&)` returning
// a std::string), else the built-in forms (bool, quoted and escaped
// characters and strings, numbers (128-bit integers too), shortest floating
// point, nullptr, optional as its value or none (some(...) when it holds an
// optional), variant, pair and tuple as (a, b), a range of its own type (a
// path) as its string() text or through operator<<, other ranges as [a, b]
// and maps as {k: v} cut after 32 elements), else the type's operator<<
// (declared where the check is used; for an enumeration only one written
// for it), else an enumeration's number, else "{?} " and the type's name.
//
// This header is not included by declare.hpp: it brings in the standard
// headers that value printing needs, which files with plain checks need not
// parse.

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

#include "runner/declare.hpp"

namespace runner {

// The customisation point of show_value: specialise it for a type with
//   static std::string print(const T& value);
template <class T>
struct Printer;

template <class T>
std::string show_value(const T& value);

namespace check_support {

// The library's side of the checks; not for direct use.

// Whether a failed check ends the case's body or only records the failure.
enum class Mode { raise, record };
enum class Op { eq, ne, lt, le, gt, ge };

void append_bool(std::string& out, bool value);
void append_signed(std::string& out, long long value);
void append_unsigned(std::string& out, unsigned long long value);

// Whether `op` holds for two values whose three-way order is `order`
// (< 0: left first; 0: equal; > 0: right first).
template <Op op>
constexpr bool order_holds(int order) {
  if constexpr (op == Op::eq) {
    return order == 0;
  } else if constexpr (op == Op::ne) {
    return order != 0;
  } else if constexpr (op == Op::lt) {
    return order < 0;
  } else if constexpr (op == Op::le) {
    return order <= 0;
  } else if constexpr (op == Op::gt) {
    return order > 0;
  } else {
    return order >= 0;
  }
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 wide_signed;
__extension__ typedef unsigned __int128 wide_unsigned;
void append_wide(std::string& out, wide_signed value);
void append_wide(std::string& out, wide_unsigned value);
#endif
void append_floating(std::string& out, float value);
void append_floating(std::string& out, double value);
void append_floating(std::string& out, long double value);
// A character of one byte (char, char8_t) and one given as a code point.
void append_char_byte(std::string& out, char value);
void append_code_point(std::string& out, char32_t value);
void append_text(std::string& out, std::string_view value);
void append_pointer(std::string& out, const void* value);
void append_unknown(std::string& out, const std::type_info& type);
// ", … (N more)" after the cut of a range.
void append_more(std::string& out, std::size_t more);

// Gives a stream whose text is taken afterwards (for operator<<).
class StreamText {
 public:
  StreamText();
  ~StreamText();
  StreamText(const StreamText&) = delete;
  StreamText& operator=(const StreamText&) = delete;
  std::ostream& stream();
  std::string take();

 private:
  struct State;
  State* state_;
};

// The operator of a comparison as written: "==", "<", ...
std::string_view operator_text(Op op);

// The failure paths, called with the values already shown.
void comparison_failed(Mode mode, Op op, std::string_view text, const std::string& left, const std::string& right,
                       std::optional<std::string_view> left_text, std::optional<std::string_view> right_text,
                       const CallSite& where);
void near_failed(Mode mode, std::string_view text, const std::string& left, const std::string& right,
                 const std::string& tolerance, const CallSite& where);
void contains_failed(Mode mode, std::string_view text, const std::string& left, const std::string& right,
                     const CallSite& where);
// `but` is what happened instead, as throws_outcome gives it.
void throws_failed(Mode mode, const std::type_info& expected, std::string_view text, std::string_view but,
                   const CallSite& where);
void condition_failed(Mode mode, std::string_view message, const CallSite& where);

// Whether |left - right| <= tolerance holds for the exact values (never for
// a NaN); long double holds every integer of 64 bits and every float and
// double exactly, and the difference is settled exactly where it rounds.
bool within_tolerance(long double left, long double right, long double tolerance);

// What check_throws reports when the exception it caught is the expected
// type: nothing when its message contains `part`, else why not.
std::string message_outcome(const char* what, std::string_view part);
// Inside a catch block: "threw X: what" for the exception being handled;
// rethrows it when it is a CaseFailure, which no awaited exception type can
// catch (it has no base and no what()).
std::string other_exception_outcome();

template <class T>
inline constexpr bool is_char_like_v =
    std::is_same_v<T, char> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t> || std::is_same_v<T, wchar_t>;

// The integers that compare by value across signedness (not bool, not characters).
template <class T>
concept plain_integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !is_char_like_v<T>;

template <class T, template <class...> class Template>
inline constexpr bool is_instance_v = false;
template <template <class...> class Template, class... Args>
inline constexpr bool is_instance_v<Template<Args...>, Template> = true;

template <class T>
concept customised = requires(const T& value) {
  { Printer<T>::print(value) } -> std::convertible_to<std::string_view>;
};

// The 128-bit integers, which the standard's integer comparisons need not
// take, and which are integral types only where the language's extensions
// are on.
#if defined(__SIZEOF_INT128__)
template <class T>
concept wide_integer = std::is_same_v<T, wide_signed> || std::is_same_v<T, wide_unsigned>;

// Whether an integer of any type is below zero (never, for an unsigned type).
template <class T>
constexpr bool is_negative(const T& value) {
  if constexpr (static_cast<T>(-1) < static_cast<T>(0)) {
    return value < static_cast<T>(0);
  } else {
    return false;
  }
}

// Two integers of which one at least has 128 bits, by value: a negative one
// is below any other that is not, two negative ones compare as signed, two
// others as unsigned.
template <Op op, class L, class R>
constexpr bool wide_holds(const L& left, const R& right) {
  const bool left_negative = is_negative(left);
  const bool right_negative = is_negative(right);
  int order = 0;  // < 0: left is less; 0: equal; > 0: right is less
  if (left_negative != right_negative) {
    order = left_negative ? -1 : 1;
  } else if (left_negative) {
    const wide_signed a = static_cast<wide_signed>(left);
    const wide_signed b = static_cast<wide_signed>(right);
    order = a < b ? -1 : (b < a ? 1 : 0);
  } else {
    const wide_unsigned a = static_cast<wide_unsigned>(left);
    const wide_unsigned b = static_cast<wide_unsigned>(right);
    order = a < b ? -1 : (b < a ? 1 : 0);
  }
  return order_holds<op>(order);
}
#else
template <class T>
concept wide_integer = false;
#endif

// A character type of one byte.
template <class T>
concept byte_char = std::is_same_v < std::remove_cv_t<T>,
char > || std::is_same_v<std::remove_cv_t<T>, char8_t>;

template <class T>
concept char_pointer = std::is_pointer_v<T> && byte_char<std::remove_pointer_t<T>>;

template <class T>
concept char_array = std::is_array_v<T> && byte_char<std::remove_extent_t<T>>;

template <class T>
concept string_like = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
    std::is_same_v<T, std::u8string> || std::is_same_v<T, std::u8string_view>;

template <class T>
concept iterable = requires(const T& value) {
  value.begin() != value.end();
  ++std::declval<decltype(value.begin())&>();
  *value.begin();
};

template <class T>
concept map_like = iterable<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
};

template <class T>
concept streamable = (std::is_class_v<T> || std::is_union_v<T>)&&requires(std::ostream& stream, const T& value) {
  stream << value;
};

// A range whose elements are of its own type (a file system path): shown
// element by element it would never end.
template <class T>
concept range_of_itself =
    iterable<T> && std::is_same_v<std::remove_cvref_t<decltype(*std::declval<const T&>().begin())>, T>;

template <class T>
concept has_string_form = requires(const T& value) {
  { value.string() } -> std::convertible_to<std::string_view>;
};

namespace enum_probe {
// Stands for the streaming that an unscoped enumeration gets through its
// conversion to an integer or a character: it takes the enumeration as it
// is, so it beats those conversions, and loses to any operator<< written
// for the enumeration, which is no template.
struct Converted {};
template <class E>
requires std::is_enum_v<E> Converted operator<<(std::ostream& stream, const E& value);

template <class E>
concept streamed_as_itself =
    !std::is_same_v<decltype(std::declval<std::ostream&>() << std::declval<const E&>()), Converted>;
}  // namespace enum_probe

// Two numbers that the language would compare after a conversion that can
// lose the integer's value: an integer of at most 64 bits and a
// floating-point number. They compare as long double, which holds both.
template <class T>
concept small_integer = plain_integer<T> && sizeof(T) <= 8;
template <class L, class R>
concept integer_and_floating = (small_integer<L> && std::is_floating_point_v<R>) ||
                               (std::is_floating_point_v<L> && small_integer<R>);

// A C array that is not a text.
template <class T>
concept value_array = std::is_array_v<T> && !char_array<T>;

// The bytes of a text value, or nothing when the value is not text.
template <class T>
std::optional<std::string_view> text_of(const T& value) {
  if constexpr (string_like<T>) {
    return std::string_view(reinterpret_cast<const char*>(value.data()), value.size());
  } else if constexpr (char_pointer<T>) {
    if (value == nullptr) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(value));
  } else if constexpr (char_array<T>) {
    std::size_t size = 0;
    while (size < std::extent_v<T> && value[size] != 0) ++size;
    return std::string_view(reinterpret_cast<const char*>(value), size);
  } else {
    return std::nullopt;
  }
}

template <class T>
void append_value(std::string& out, const T& value);

template <class Range>
void append_elements(std::string& out, const Range& range, bool as_map) {
  constexpr std::size_t kShown = 32;
  out += as_map ? '{' : '[';
  std::size_t count = 0;
  for (const auto& element : range) {
    if (count < kShown) {
      if (count > 0) out += ", ";
      if constexpr (map_like<Range>) {
        append_value(out, element.first);
        out += ": ";
        append_value(out, element.second);
      } else {
        append_value(out, element);
      }
    }
    ++count;
  }
  if (count > kShown) append_more(out, count - kShown);
  out += as_map ? '}' : ']';
}

template <class Tuple, std::size_t... I>
void append_tuple(std::string& out, const Tuple& tuple, std::index_sequence<I...>) {
  out += '(';
  ((out += (I == 0 ? "" : ", "), append_value(out, std::get<I>(tuple))), ...);
  out += ')';
}

template <class T>
void append_value(std::string& out, const T& value) {
  if constexpr (customised<T>) {
    out += std::string_view(Printer<T>::print(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    append_bool(out, value);
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t>) {
    append_char_byte(out, static_cast<char>(value));
  } else if constexpr (is_char_like_v<T>) {
    append_code_point(out, static_cast<char32_t>(value));
#if defined(__SIZEOF_INT128__)
  } else if constexpr (std::is_same_v<T, wide_signed> || std::is_same_v<T, wide_unsigned>) {
    append_wide(out, value);
#endif
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    append_signed(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    append_unsigned(out, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_floating(out, value);
  } else if constexpr (std::is_null_pointer_v<T>) {
    out += "nullptr";
  } else if constexpr (string_like<T> || char_array<T>) {
    append_text(out, *text_of(value));
  } else if constexpr (char_pointer<T>) {
    if (value == nullptr) {
      out += "nullptr";
    } else {
      append_text(out, *text_of(value));
    }
  } else if constexpr (is_instance_v<T, std::optional>) {
    if (!value) {
      out += "none";
    } else if constexpr (is_instance_v<typename T::value_type, std::optional>) {
      // An optional that holds an optional: "some(none)" is not "none".
      out += "some(";
      append_value(out, *value);
      out += ')';
    } else {
      append_value(out, *value);
    }
  } else if constexpr (is_instance_v<T, std::variant>) {
    if (value.valueless_by_exception()) {
      out += "valueless";
    } else {
      std::visit([&out](const auto& held) { append_value(out, held); }, value);
    }
  } else if constexpr (is_instance_v<T, std::pair> || is_instance_v<T, std::tuple>) {
    append_tuple(out, value, std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (range_of_itself<T>) {
    if constexpr (has_string_form<T>) {
      append_text(out, value.string());
    } else if constexpr (streamable<T>) {
      StreamText text;
      text.stream() << value;
      out += text.take();
    } else {
      append_unknown(out, typeid(T));
    }
  } else if constexpr (map_like<T>) {
    append_elements(out, value, true);
  } else if constexpr (iterable<T>) {
    append_elements(out, value, false);
  } else if constexpr (std::is_array_v<T>) {
    append_elements(out, value, false);
  } else if constexpr (std::is_pointer_v<T>) {
    append_pointer(out, static_cast<const void*>(value));
  } else if constexpr (streamable<T>) {
    StreamText text;
    text.stream() << value;
    out += text.take();
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (enum_probe::streamed_as_itself<T>) {
      StreamText text;
      text.stream() << value;
      out += text.take();
    } else {
      // Its number, also when its base is a character type.
      append_value(out, +static_cast<std::underlying_type_t<T>>(value));
    }
  } else {
    append_unknown(out, typeid(T));
  }
}

template <Op op, class L, class R>
constexpr bool compares(const L& left, const R& right);

template <Op op, class L, class R>
constexpr bool holds(const L& left, const R& right) {
  if constexpr (integer_and_floating<L, R>) {
    return holds<op>(static_cast<long double>(left), static_cast<long double>(right));
#if defined(__SIZEOF_INT128__)
  } else if constexpr ((wide_integer<L> && (plain_integer<R> || wide_integer<R>)) ||
                       (plain_integer<L> && wide_integer<R>)) {
    return wide_holds<op>(left, right);
#endif
  } else if constexpr (plain_integer<L> && plain_integer<R>) {
    if constexpr (op == Op::eq) {
      return std::cmp_equal(left, right);
    } else if constexpr (op == Op::ne) {
      return std::cmp_not_equal(left, right);
    } else if constexpr (op == Op::lt) {
      return std::cmp_less(left, right);
    } else if constexpr (op == Op::le) {
      return std::cmp_less_equal(left, right);
    } else if constexpr (op == Op::gt) {
      return std::cmp_greater(left, right);
    } else {
      return std::cmp_greater_equal(left, right);
    }
  } else if constexpr (op == Op::eq) {
    return static_cast<bool>(left == right);
  } else if constexpr (op == Op::ne) {
    return static_cast<bool>(left != right);
  } else if constexpr (op == Op::lt) {
    return static_cast<bool>(left < right);
  } else if constexpr (op == Op::le) {
    return static_cast<bool>(left <= right);
  } else if constexpr (op == Op::gt) {
    return static_cast<bool>(left > right);
  } else {
    return static_cast<bool>(left >= right);
  }
}

// Two arrays element by element: equal when their lengths and elements are,
// ordered as the first elements that differ, or the shorter first.
template <Op op, class L, class R>
constexpr bool arrays_hold(const L& left, const R& right) {
  constexpr std::size_t left_size = std::extent_v<L>;
  constexpr std::size_t right_size = std::extent_v<R>;
  if constexpr (op == Op::eq || op == Op::ne) {
    bool equal = left_size == right_size;
    for (std::size_t i = 0; equal && i < left_size && i < right_size; ++i) equal = compares<Op::eq>(left[i], right[i]);
    return equal == (op == Op::eq);
  } else {
    // order < 0: left first; 0: equal; > 0: right first.
    int order = left_size < right_size ? -1 : (left_size > right_size ? 1 : 0);
    for (std::size_t i = 0; i < left_size && i < right_size; ++i) {
      if (compares<Op::lt>(left[i], right[i])) {
        order = -1;
        break;
      }
      if (compares<Op::lt>(right[i], left[i])) {
        order = 1;
        break;
      }
    }
    return order_holds<op>(order);
  }
}

// Text values compare as texts (a pointer to characters by what it points
// to), arrays by their elements.
template <Op op, class L, class R>
constexpr bool compares(const L& left, const R& right) {
  if constexpr ((char_pointer<L> || char_array<L>)&&(char_pointer<R> || char_array<R>)) {
    const std::optional<std::string_view> left_text = text_of(left);
    const std::optional<std::string_view> right_text = text_of(right);
    if (left_text && right_text) return holds<op>(*left_text, *right_text);
    return holds<op>(static_cast<const void*>(left), static_cast<const void*>(right));
  } else if constexpr (value_array<L> && value_array<R>) {
    return arrays_hold<op>(left, right);
  } else {
    return holds<op>(left, right);
  }
}

// `value` as it is compared with an `Other`: a floating-point number beside
// one of a wider type as that type, so that the digits that tell them apart
// show; an array beside what is no array as the address it decays to.
template <class T, class Other>
std::string show_compared(const T& value) {
  if constexpr (std::is_floating_point_v<T> && std::is_floating_point_v<Other> && !std::is_same_v<T, Other>) {
    return show_value(static_cast<std::common_type_t<T, Other>>(value));
  } else if constexpr (value_array<T> && !std::is_array_v<Other>) {
    return show_value(static_cast<const void*>(value));
  } else {
    return show_value(value);
  }
}

template <Op op, class L, class R>
inline void compare(Mode mode, const L& left, const R& right, std::string_view text, const CallSite& where) {
  if (compares<op>(left, right)) [[likely]]
    return;
  comparison_failed(mode, op, text, show_compared<L, R>(left), show_compared<R, L>(right), text_of(left),
                    text_of(right), where);
}

template <class L, class R, class T>
inline void near(Mode mode, const L& left, const R& right, const T& tolerance, std::string_view text,
                 const CallSite& where) {
  if (within_tolerance(static_cast<long double>(left), static_cast<long double>(right),
                       static_cast<long double>(tolerance))) [[likely]] {
    return;
  }
  near_failed(mode, text, show_compared<L, R>(left), show_compared<R, L>(right), show_value(tolerance), where);
}

template <class Haystack, class Needle>
bool holds_part(const Haystack& haystack, const Needle& needle) {
  if constexpr (string_like<Haystack> || char_pointer<Haystack> || char_array<Haystack>) {
    const std::optional<std::string_view> whole = text_of(haystack);
    if (!whole) return false;
    if constexpr (std::is_same_v<Needle, char>) {
      return whole->find(needle) != std::string_view::npos;
    } else {
      const std::optional<std::string_view> part = text_of(needle);
      return part && whole->find(*part) != std::string_view::npos;
    }
  } else {
    for (const auto& element : haystack) {
      if (compares<Op::eq>(element, needle)) return true;
    }
    return false;
  }
}

template <class Haystack, class Needle>
inline void contains(Mode mode, const Haystack& haystack, const Needle& needle, std::string_view text,
                     const CallSite& where) {
  if (holds_part(haystack, needle)) [[likely]]
    return;
  contains_failed(mode, text, show_value(haystack), show_value(needle), where);
}

// Nothing when `callable` throws an E whose message contains `part`, else
// what happened instead. A check that fails in `callable` has failed the
// case: what it raises is no awaited exception and goes on ending the body.
template <class E, class F>
std::string throws_outcome(F& callable, std::string_view part) {
  try {
    callable();
  } catch (const E& caught) {
    return message_outcome(caught.what(), part);
  } catch (...) {
    return other_exception_outcome();
  }
  return "nothing was thrown";
}

template <class E, class F>
inline void throws(Mode mode, F& callable, std::string_view part, std::string_view text, const CallSite& where) {
  const std::string outcome = throws_outcome<E>(callable, part);
  if (outcome.empty()) [[likely]]
    return;
  throws_failed(mode, typeid(E), text, outcome, where);
}

// check_near's values: two numbers, one at least floating point, and a
// number; integers of at most 64 bits, so that long double holds them.
template <class T>
concept near_number = std::is_floating_point_v<T> ||(std::is_integral_v<T> && sizeof(T) <= 8);
template <class L, class R, class T>
concept near_values = near_number<L> && near_number<R> && near_number<T> &&
    (std::is_floating_point_v<L> || std::is_floating_point_v<R>);

template <class E>
concept has_what = requires(const E& error) {
  std::string_view(error.what());
};

}  // namespace check_support

template <class T>
std::string show_value(const T& value) {
  std::string out;
  check_support::append_value(out, value);
  return out;
}

// The checks: each ends the case at its caller's position when it fails.

template <class L, class R>
void check_eq(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::eq>(check_support::Mode::raise, left, right, text, where);
}
template <class L, class R>
void check_ne(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::ne>(check_support::Mode::raise, left, right, text, where);
}
template <class L, class R>
void check_lt(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::lt>(check_support::Mode::raise, left, right, text, where);
}
template <class L, class R>
void check_le(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::le>(check_support::Mode::raise, left, right, text, where);
}
template <class L, class R>
void check_gt(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::gt>(check_support::Mode::raise, left, right, text, where);
}
template <class L, class R>
void check_ge(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::ge>(check_support::Mode::raise, left, right, text, where);
}

// Passes when |left - right| <= tolerance for the exact values (never for a
// NaN).
template <class L, class R, class T>
requires check_support::near_values<L, R, T>
void check_near(const L& left, const R& right, const T& tolerance, std::string_view text = {},
                CallSite where = CallSite::here()) {
  check_support::near(check_support::Mode::raise, left, right, tolerance, text, where);
}

// Passes when the text `left` holds the text or character `right`, or when
// the range `left` has an element equal to `right`.
template <class L, class R>
void check_contains(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::contains(check_support::Mode::raise, left, right, text, where);
}

// Passes when calling `callable` throws an E (or a type derived from it)
// whose what() contains `part`.
template <class E, class F>
requires check_support::has_what<E>
void check_throws(F&& callable, std::string_view part = {}, std::string_view text = {},
                  CallSite where = CallSite::here()) {
  check_support::throws<E>(check_support::Mode::raise, callable, part, text, where);
}

// The soft checks: the same tests and messages, recorded for the case's end.

template <class L, class R>
void expect_eq(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::eq>(check_support::Mode::record, left, right, text, where);
}
template <class L, class R>
void expect_ne(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::ne>(check_support::Mode::record, left, right, text, where);
}
template <class L, class R>
void expect_lt(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::lt>(check_support::Mode::record, left, right, text, where);
}
template <class L, class R>
void expect_le(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::le>(check_support::Mode::record, left, right, text, where);
}
template <class L, class R>
void expect_gt(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::gt>(check_support::Mode::record, left, right, text, where);
}
template <class L, class R>
void expect_ge(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::compare<check_support::Op::ge>(check_support::Mode::record, left, right, text, where);
}
template <class L, class R, class T>
requires check_support::near_values<L, R, T>
void expect_near(const L& left, const R& right, const T& tolerance, std::string_view text = {},
                 CallSite where = CallSite::here()) {
  check_support::near(check_support::Mode::record, left, right, tolerance, text, where);
}
template <class L, class R>
void expect_contains(const L& left, const R& right, std::string_view text = {}, CallSite where = CallSite::here()) {
  check_support::contains(check_support::Mode::record, left, right, text, where);
}
template <class E, class F>
requires check_support::has_what<E>
void expect_throws(F&& callable, std::string_view part = {}, std::string_view text = {},
                   CallSite where = CallSite::here()) {
  check_support::throws<E>(check_support::Mode::record, callable, part, text, where);
}

// Records `message` for the case's end unless `condition` holds.
inline void expect(bool condition, std::string_view message, CallSite where = CallSite::here()) {
  if (!condition) [[unlikely]]
    check_support::condition_failed(check_support::Mode::record, message, where);
}

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
