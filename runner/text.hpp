#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Texts that the declarations of cases and their plain checks take and give.
//
//   runner::check(parsed, "could not parse " + input);   // a std::string
//   runner::check(ok, message_view);                     // a std::string_view
//   std::string name(runner::current_case_name());
//
// runner::Text is made, without a copy, from a C string or from anything that
// has data() and size() of char (std::string, std::string_view), and converts
// to std::string_view; runner::OptionalText is a text or nothing, made from a
// text or from a std::optional of one, and converts to
// std::optional<std::string_view>. Both only refer to text that the caller
// keeps alive. They exist so that a file of cases parses no string header of
// the standard library: they need none.

#include <cstddef>

namespace runner {

namespace text_support {

// What Text is made from: a type with data() giving characters and size().
template <class Source>
concept text_source = requires(const Source& source) {
  static_cast<const char*>(source.data());
  static_cast<std::size_t>(source.size());
};

// A view of text like std::string_view: made from a pointer and a length,
// and owning nothing (no c_str()).
template <class View>
concept text_view_type = requires(const char* data, std::size_t size) {
  View(data, size);
  View::npos;
  typename View::traits_type;
}
&&!requires(const View& view) { view.c_str(); };

}  // namespace text_support

// A text that someone else keeps alive, as a pointer and a length: made from a
// C string (a null one is empty) or from a text_source, and converting to any
// text_view_type. Compares by its bytes with whatever it is made from.
class Text {
 public:
  constexpr Text() noexcept = default;
  constexpr Text(const char* text) noexcept : data_(text == nullptr ? "" : text), size_(length_of(data_)) {}
  constexpr Text(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}
  template <text_support::text_source Source>
  constexpr Text(const Source& source) noexcept : data_(source.data()), size_(source.size()) {}

  constexpr const char* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr const char* begin() const noexcept { return data_; }
  constexpr const char* end() const noexcept { return data_ + size_; }

  template <text_support::text_view_type View>
  constexpr operator View() const noexcept {
    return View(data_, size_);
  }

  // A template, so that comparing with a std::string_view matches it exactly
  // rather than the standard library's comparison through a conversion.
  template <class Other>
  requires requires(const Other& other) { Text(other); }
  friend constexpr bool operator==(const Text& left, const Other& other) noexcept {
    const Text right(other);
    if (left.size_ != right.size_) return false;
    for (std::size_t i = 0; i < left.size_; ++i) {
      if (left.data_[i] != right.data_[i]) return false;
    }
    return true;
  }

  // Writes the bytes to a standard output stream (or anything with write).
  template <class Stream>
  requires requires(Stream& stream, const char* data, long size) { stream.write(data, size); }
  friend Stream& operator<<(Stream& stream, const Text& text) {
    stream.write(text.data_, static_cast<long>(text.size_));
    return stream;
  }

 private:
  static constexpr std::size_t length_of(const char* text) noexcept {
    std::size_t size = 0;
    while (text[size] != '\0') ++size;
    return size;
  }

  const char* data_ = "";
  std::size_t size_ = 0;
};

namespace text_support {

// A std::optional of a text, or anything that has has_value() and gives a
// text through *.
template <class Optional>
concept optional_text = requires(const Optional& optional) {
  static_cast<bool>(optional.has_value());
  Text(*optional);
  typename Optional::value_type;
};

}  // namespace text_support

// A Text or nothing, like std::optional<std::string_view>: nothing when made
// empty or from an empty optional, the text when made from a text.
class OptionalText {
 public:
  constexpr OptionalText() noexcept = default;
  template <class Source>
  requires(!text_support::optional_text<Source> &&
           requires(const Source& source) { Text(source); }) constexpr OptionalText(const Source& source) noexcept
      : text_(source), present_(true) {}
  template <text_support::optional_text Optional>
  constexpr OptionalText(const Optional& optional) noexcept : present_(optional.has_value()) {
    if (present_) text_ = Text(*optional);
  }

  constexpr bool has_value() const noexcept { return present_; }
  constexpr explicit operator bool() const noexcept { return present_; }
  // The text; empty when there is none.
  constexpr const Text& operator*() const noexcept { return text_; }
  constexpr Text value_or(Text otherwise) const noexcept { return present_ ? text_ : otherwise; }

  // To a std::optional of a text view: empty when there is no text.
  template <text_support::optional_text Optional>
  requires text_support::text_view_type<typename Optional::value_type> && requires { Optional(); }
  constexpr operator Optional() const noexcept {
    if (!present_) return Optional();
    return Optional(typename Optional::value_type(text_.data(), text_.size()));
  }

 private:
  Text text_{};
  bool present_ = false;
};

}  // namespace runner

#endif  // RUNNER_LANGUAGE_SUPPORTED
