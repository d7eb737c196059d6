#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// One case body over a list of types.
//
//   #include "runner/typed_case.hpp"
//
//   RUNNER_TYPED_CASE(starts_at_zero, runner::Types<int, long, std::string>) {
//     T value{};
//     runner::check(value == T{}, "a value-initialised value changed");
//   }
//
//   template <class T>
//   struct Stack { std::vector<T> items; };
//
//   RUNNER_FIXTURE_TYPED_CASE(Stack, starts_empty, runner::Types<int, Money>) {
//     runner::check(this->items.empty(), "a new stack holds items");
//   }
//
// RUNNER_TYPED_CASE(name, runner::Types<T1, T2, ...>) defines the body once
// and registers, before main runs, a case per type, named `<name>::<type
// name>` (starts_at_zero::int, starts_at_zero::long, starts_at_zero::string):
// each is selected, filtered, listed, run and reported like any other case,
// and the JUnit report shows `name` as its class and the type's name as its
// name. The body names its type `T` (or `TypeParam`). The list may also be an
// alias of a runner::Types. Every case's position is the declaration's, with
// the span of `name` when it is written `RUNNER_TYPED_CASE(name`.
//
// RUNNER_FIXTURE_TYPED_CASE(FixtureTemplate, name, runner::Types<...>) does
// the same with a fixture (see runner/fixture_case.hpp): the case of type T
// makes a fresh FixtureTemplate<T>, named `FixtureTemplate<type name>` in its
// set-up and tear-down failures. The fixture is then a dependent base of the
// body's class, so the body names its members through `this->`.
//
// A type's name is, in this order: TypeName<T>::value where TypeName is
// specialised for T (before the case is declared), "string" and "string_view"
// for std::string and std::string_view, else the type's name as the compiler's
// run-time type information spells it, demangled ("int", "unsigned long",
// "my.Point"), without "(anonymous namespace)::", and with every "::" made
// into ".", so that the name never splits the JUnit class. Like typeid, it drops references and top-level const and
// volatile. Two types with one name give one case name twice, which is
// refused like any repeated name: give one of them a TypeName.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runner/declare.hpp"
#include "runner/fixture_case.hpp"

namespace runner {

// A list of types for a typed case: each of them becomes a case of its own.
// Holds nothing; only its template arguments are used.
template <class... Ts>
struct Types {};

// The name a type has in a typed case's name. Specialise it with
//   static constexpr const char* value = "my_type";
template <class T>
struct TypeName;

namespace typed_support {

// The library's side of typed cases; not for direct use.

// The name of a type that has no TypeName of its own (see above).
std::string name_of_type(const std::type_info& type);

template <class T>
std::string type_name() {
  if constexpr (requires { TypeName<T>::value; }) {
    return std::string(TypeName<T>::value);
  } else {
    return name_of_type(typeid(T));
  }
}

// `FixtureTemplate<type name>`, the name of a typed case's fixture.
std::string fixture_name(std::string_view fixture_template, std::string_view type_name);

// One type's case: a function giving the type's name, and its body.
struct TypedMember {
  std::string (*type_name)();
  void (*body)();
};

// The members of the typed case whose body, for the type T, is Case<T>::runner_run.
template <template <class> class Case, class... Ts>
constexpr std::array<TypedMember, sizeof...(Ts)> members(Types<Ts...>) {
  static_assert(sizeof...(Ts) > 0, "a typed case needs at least one type");
  return {TypedMember{&type_name<Ts>, &Case<Ts>::runner_run}...};
}

}  // namespace typed_support

// The cases of one typed case, a type each: builds their rows and adds them
// to the declared cases when constructed. Lives, with the rows, until exit.
class DeclaredTypedCase {
 public:
  // The case `name` declared at `where` by the translation unit `unit`, over
  // `count` types from `members`.
  template <std::size_t count>
  DeclaredTypedCase(std::string_view name, const std::array<typed_support::TypedMember, count>& members, CallSite where,
                    std::string_view unit = {})
      : DeclaredTypedCase(name, members.data(), count, where, unit) {}
  DeclaredTypedCase(std::string_view name, const typed_support::TypedMember* members, std::size_t count, CallSite where,
                    std::string_view unit);
  DeclaredTypedCase(const DeclaredTypedCase&) = delete;
  DeclaredTypedCase& operator=(const DeclaredTypedCase&) = delete;
  ~DeclaredTypedCase();

 private:
  struct Cases;
  std::unique_ptr<Cases> cases_;
};

}  // namespace runner

// Defines the class template runner_typed_case_<name>, whose static member
// runner_run is the body, and registers a case per type of the list; the
// braces of the body follow the macro.
#define RUNNER_TYPED_CASE(name, ...)                                                                                \
  namespace {                                                                                                       \
  template <class T>                                                                                                \
  struct runner_typed_case_##name {                                                                                 \
    using TypeParam = T;                                                                                            \
    static void runner_run();                                                                                       \
  };                                                                                                                \
  }                                                                                                                 \
  static const ::runner::DeclaredTypedCase runner_declared_typed_##name{                                            \
      #name, ::runner::typed_support::members<runner_typed_case_##name>(__VA_ARGS__{}), ::runner::CallSite::here(), \
      RUNNER_DECLARING_UNIT};                                                                                       \
  template <class T>                                                                                                \
  void runner_typed_case_##name<T>::runner_run()

// As RUNNER_TYPED_CASE, with the class template runner_typed_case_<name>
// derived from FixtureTemplate<T>, whose member runner_body is the body.
#define RUNNER_FIXTURE_TYPED_CASE(FixtureTemplate, name, ...)                                                          \
  namespace {                                                                                                          \
  template <class T>                                                                                                   \
  struct runner_typed_case_##name : ::runner::fixture_support::Hooks<FixtureTemplate<T>> {                             \
    using TypeParam = T;                                                                                               \
    void runner_body();                                                                                                \
    static void runner_run() {                                                                                         \
      constexpr ::runner::CallSite declared = ::runner::fixture_support::name_site(                                    \
          ::runner::CallSite::here(), RUNNER_FIXTURE_NAME_COLUMNS(RUNNER_FIXTURE_TYPED_CASE, FixtureTemplate));        \
      ::runner::fixture_support::run_case<runner_typed_case_##name>(                                                   \
          ::runner::typed_support::fixture_name(#FixtureTemplate, ::runner::typed_support::type_name<T>()), declared); \
    }                                                                                                                  \
  };                                                                                                                   \
  }                                                                                                                    \
  static const ::runner::DeclaredTypedCase runner_declared_typed_##name{                                               \
      #name, ::runner::typed_support::members<runner_typed_case_##name>(__VA_ARGS__{}),                                \
      ::runner::fixture_support::macro_site(                                                                           \
          ::runner::fixture_support::name_site(                                                                        \
              ::runner::CallSite::here(), RUNNER_FIXTURE_NAME_COLUMNS(RUNNER_FIXTURE_TYPED_CASE, FixtureTemplate)),    \
          sizeof("RUNNER_TYPED_CASE(") - 1),                                                                           \
      RUNNER_DECLARING_UNIT};                                                                                          \
  template <class T>                                                                                                   \
  void runner_typed_case_##name<T>::runner_body()

#endif  // RUNNER_LANGUAGE_SUPPORTED
