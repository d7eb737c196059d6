#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// A value, or the error that took its place: what the runner's readers and
// the golden library's value-returning layer give back.
//
//   runner::Result<Config, std::string> read_config(const std::string& path) {
//     if (path.empty()) return runner::failed("no path given");
//     return Config{path};
//   }
//   auto config = read_config(path);
//   if (!config) return report(config.error());
//   use(*config);
//
// runner::failed(e) marks an error, so that a Result whose value and error
// have one type is still unambiguous. Reading the side a Result does not
// hold throws std::bad_variant_access (value) or std::logic_error (error of
// a Result<void, E> that succeeded).

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace runner {

// An error on its way into a Result: made by runner::failed.
template <class E>
struct Failed {
  E error;
};

// Marks `error` as the error of the Result it becomes.
template <class E>
Failed<std::decay_t<E>> failed(E&& error) {
  return Failed<std::decay_t<E>>{std::forward<E>(error)};
}

// Holds exactly one of a value of type T and an error of type E. Converts to
// true when it holds the value.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class U>
  requires std::is_constructible_v<E, U> Result(Failed<U> failure)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The value, or `fallback` when an error is held.
  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  std::variant<T, E> state_;
};

// A step that gives no value: success, or the error that stopped it.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class U>
  requires std::is_constructible_v<E, U> Result(Failed<U> failure) : error_(std::move(failure.error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  const E& error() const& {
    if (!failed_) throw std::logic_error("runner::Result: error() of a result that succeeded");
    return error_;
  }
  E&& error() && {
    if (!failed_) throw std::logic_error("runner::Result: error() of a result that succeeded");
    return std::move(error_);
  }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace runner

#endif
