#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Macro forms of the checks that quote the check as it was written.
//
//   #include "runner/expression_checks.hpp"
//
//   RUNNER_CASE(computes_factorials) {
//     RUNNER_CHECK_EQ(Factorial(3), 6);
//     RUNNER_CHECK(Factorial(0) > 0);  // no message needed
//     RUNNER_EXPECT_LT(Factorial(2), 3, "two is small");
//   }
//
// RUNNER_CHECK_EQ, _NE, _LT, _LE, _GT, _GE, _NEAR and _CONTAINS take the
// arguments of check_eq ... check_contains (an optional text last),
// RUNNER_CHECK_THROWS(E, callable, part, text) those of check_throws<E>, and
// RUNNER_CHECK(condition) a condition alone; RUNNER_EXPECT_... and
// RUNNER_EXPECT are the soft forms. Each tests as its function form does,
// and on failure its message is the function form's with one line added
// after the first: the macro's call as written,
//   assertion `left == right` failed
//     expression: RUNNER_CHECK_EQ(Factorial(3), 7)
//     left: 6
//    right: 7
// and RUNNER_CHECK's message is "assertion failed" and that line. The
// arguments are quoted as the preprocessor spells them (spaces between
// tokens kept to one, comments dropped). Commas that parentheses do not
// protect are fine (`RUNNER_CHECK_EQ(pick<int, 2>(), 3)`): the arguments
// go to the check as the compiler parses them, and the quote is the whole
// argument list; only RUNNER_CHECK_THROWS's type must be one macro argument
// (parenthesise it or name it with `using` when it holds a comma). A passing
// check costs what its function form costs: the quote is a literal, used
// only when the check fails.

#include <string_view>

#include "runner/checks.hpp"

namespace runner::check_support {

// The library's side of the macros; not for direct use.

struct Written;

// The failure paths of the macros: the function forms' messages with the
// line that quotes the call.
void comparison_failed(const Written& written, Op op, std::string_view text, const std::string& left,
                       const std::string& right, std::optional<std::string_view> left_text,
                       std::optional<std::string_view> right_text);
void near_failed(const Written& written, std::string_view text, const std::string& left, const std::string& right,
                 const std::string& tolerance);
void contains_failed(const Written& written, std::string_view text, const std::string& left, const std::string& right);
void throws_failed(const Written& written, const std::type_info& expected, std::string_view text, std::string_view but);
void condition_failed(const Written& written);

// A check written as a macro: the macro's name and its argument list as
// written, both literals, with the mode and the position of the call. Each
// macro's is a constant of its own, so that a passing check builds nothing.
struct Written {
  Mode mode;
  const char* macro;
  const char* arguments;
  CallSite where;
};

// The tests of the checks, done for a check written as `written`.
struct WrittenCheck {
  const Written& written;

  template <Op op, class L, class R>
  void compare(const L& left, const R& right, std::string_view text = {}) const {
    if (compares<op>(left, right)) [[likely]]
      return;
    comparison_failed(written, op, text, show_compared<L, R>(left), show_compared<R, L>(right), text_of(left),
                      text_of(right));
  }

  template <class L, class R, class T>
  requires near_values<L, R, T>
  void near(const L& left, const R& right, const T& tolerance, std::string_view text = {}) const {
    if (within_tolerance(static_cast<long double>(left), static_cast<long double>(right),
                         static_cast<long double>(tolerance))) [[likely]] {
      return;
    }
    near_failed(written, text, show_compared<L, R>(left), show_compared<R, L>(right), show_value(tolerance));
  }

  template <class L, class R>
  void contains(const L& haystack, const R& needle, std::string_view text = {}) const {
    if (holds_part(haystack, needle)) [[likely]]
      return;
    contains_failed(written, text, show_value(haystack), show_value(needle));
  }

  template <class E, class F>
  requires has_what<E>
  void throws(F&& callable, std::string_view part = {}, std::string_view text = {}) const {
    const std::string outcome = throws_outcome<E>(callable, part);
    if (outcome.empty()) [[likely]]
      return;
    throws_failed(written, typeid(E), text, outcome);
  }

  void condition(bool holds) const {
    if (!holds) [[unlikely]]
      condition_failed(written);
  }
};

}  // namespace runner::check_support

// The check written as `macro(arguments...)`, failing in `mode` at the call.
#define RUNNER_WRITTEN_CHECK_(mode, macro, arguments)                                                                \
  (::runner::check_support::WrittenCheck{[]() -> const ::runner::check_support::Written& {                           \
    static constexpr ::runner::check_support::Written written{::runner::check_support::Mode::mode, macro, arguments, \
                                                              ::runner::CallSite::here()};                           \
    return written;                                                                                                  \
  }()})

#define RUNNER_CHECK(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK", #__VA_ARGS__).condition(static_cast<bool>(__VA_ARGS__))
#define RUNNER_CHECK_EQ(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_EQ", #__VA_ARGS__).compare<::runner::check_support::Op::eq>(__VA_ARGS__)
#define RUNNER_CHECK_NE(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_NE", #__VA_ARGS__).compare<::runner::check_support::Op::ne>(__VA_ARGS__)
#define RUNNER_CHECK_LT(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_LT", #__VA_ARGS__).compare<::runner::check_support::Op::lt>(__VA_ARGS__)
#define RUNNER_CHECK_LE(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_LE", #__VA_ARGS__).compare<::runner::check_support::Op::le>(__VA_ARGS__)
#define RUNNER_CHECK_GT(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_GT", #__VA_ARGS__).compare<::runner::check_support::Op::gt>(__VA_ARGS__)
#define RUNNER_CHECK_GE(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_GE", #__VA_ARGS__).compare<::runner::check_support::Op::ge>(__VA_ARGS__)
#define RUNNER_CHECK_NEAR(...) RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_NEAR", #__VA_ARGS__).near(__VA_ARGS__)
#define RUNNER_CHECK_CONTAINS(...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_CONTAINS", #__VA_ARGS__).contains(__VA_ARGS__)
#define RUNNER_CHECK_THROWS(exception, ...) \
  RUNNER_WRITTEN_CHECK_(raise, "RUNNER_CHECK_THROWS", #exception ", " #__VA_ARGS__).throws<exception>(__VA_ARGS__)

#define RUNNER_EXPECT(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT", #__VA_ARGS__).condition(static_cast<bool>(__VA_ARGS__))
#define RUNNER_EXPECT_EQ(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_EQ", #__VA_ARGS__).compare<::runner::check_support::Op::eq>(__VA_ARGS__)
#define RUNNER_EXPECT_NE(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_NE", #__VA_ARGS__).compare<::runner::check_support::Op::ne>(__VA_ARGS__)
#define RUNNER_EXPECT_LT(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_LT", #__VA_ARGS__).compare<::runner::check_support::Op::lt>(__VA_ARGS__)
#define RUNNER_EXPECT_LE(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_LE", #__VA_ARGS__).compare<::runner::check_support::Op::le>(__VA_ARGS__)
#define RUNNER_EXPECT_GT(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_GT", #__VA_ARGS__).compare<::runner::check_support::Op::gt>(__VA_ARGS__)
#define RUNNER_EXPECT_GE(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_GE", #__VA_ARGS__).compare<::runner::check_support::Op::ge>(__VA_ARGS__)
#define RUNNER_EXPECT_NEAR(...) RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_NEAR", #__VA_ARGS__).near(__VA_ARGS__)
#define RUNNER_EXPECT_CONTAINS(...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_CONTAINS", #__VA_ARGS__).contains(__VA_ARGS__)
#define RUNNER_EXPECT_THROWS(exception, ...) \
  RUNNER_WRITTEN_CHECK_(record, "RUNNER_EXPECT_THROWS", #exception ", " #__VA_ARGS__).throws<exception>(__VA_ARGS__)

#endif  // RUNNER_LANGUAGE_SUPPORTED
