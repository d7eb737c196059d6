#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Cases that share set-up and tear-down: a fixture.
//
//   #include "runner/fixture_case.hpp"
//
//   class Account {
//    protected:
//     Account() { runner::check(ledger.open(), "the ledger did not open"); }
//     ~Account() { runner::check(ledger.close(), "the ledger did not close"); }
//     Ledger ledger;
//   };
//
//   RUNNER_FIXTURE_CASE(Account, starts_empty) {
//     runner::check(ledger.balance() == 0, "a new account holds money");
//   }
//
// RUNNER_FIXTURE_CASE(Fixture, name, attributes...) declares the case `name`
// as RUNNER_CASE does, with the same attributes. Each run of the case makes a
// fresh Fixture on the case's thread (default-initialised, as `new Fixture`
// makes it), runs the body, and destroys the fixture whatever the body did.
// The body is a member function of a class derived from Fixture, so it names
// the fixture's public and protected members directly. A fixture may also
// have `void set_up()` and `void tear_down()` members (public or protected):
// set_up runs right after the constructor, tear_down right before the
// destructor.
//
// Set-up is the constructor and set_up. A check failing there fails the case
// with one more line, "context: in the set-up of fixture `Fixture`", and the
// body does not run; any other exception leaving set-up fails it in the same
// way, with the exception's text (as the case's own failures show it) at the
// declaration's position. Once the fixture is made, tear-down (tear_down,
// then the destructor) always runs. Its failing checks, soft or hard, whether
// or not the body failed, record their failure and return, so a destructor
// never raises; each ends with the line "context: in the tear-down of fixture
// `Fixture`" and is reported after the body's failures. An exception leaving
// tear_down is reported in the same way; one leaving the destructor ends the
// process, as C++ has it, and so does runner::fail there (it never returns).
// An exception other than a check's failure that leaves the body is reported
// as that failure would be, a text failure at the declaration, before the
// tear-down's failures.
//
// RUNNER_FIXTURE_TABLE_CASE(Fixture, name, Row, rows, attributes...) is
// RUNNER_TABLE_CASE (runner/table_case.hpp) with a fixture: each row's case
// makes its own fixture, and the body names both `row` and the fixture's
// members.
//
// The case's position is the declaration's, and the span of `name` when it
// is written `RUNNER_FIXTURE_CASE(Fixture, name` (one space after the comma,
// Fixture as the preprocessor spells it).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runner/declare.hpp"
#include "runner/table_case.hpp"

namespace runner::fixture_support {

// The library's side of fixture cases; not for direct use.

// What a fixture case does, step by step, with its case object (the fixture
// with the body) made by `make` and given to the others.
struct FixtureSteps {
  void* (*make)();
  void (*set_up)(void* object);
  void (*body)(void* object, const void* values);
  void (*tear_down)(void* object);
  void (*destroy)(void* object);
};

// Runs one case of the fixture named `fixture` through `steps`, `values`
// given to the body; `name` is where the case's name is declared, the
// position of a failure that has none.
void run_fixture_case(std::string_view fixture, const FixtureSteps& steps, const void* values, CallSite name);

// The fixture with its optional set_up and tear_down called when present and
// reachable from a derived class.
template <class Fixture>
struct Hooks : Fixture {
  void runner_set_up() {
    if constexpr (requires(Hooks & self) { self.set_up(); }) this->set_up();
  }
  void runner_tear_down() {
    if constexpr (requires(Hooks & self) { self.tear_down(); }) this->tear_down();
  }
};

// The steps of the case object Case (a Hooks<Fixture> with a runner_body):
// made with new, its hooks, its body with or without a row, deleted.
template <class Case>
struct Lifetime {
  static void* make() { return new Case; }
  static void set_up(void* object) { static_cast<Case*>(object)->runner_set_up(); }
  static void tear_down(void* object) { static_cast<Case*>(object)->runner_tear_down(); }
  static void destroy(void* object) { delete static_cast<Case*>(object); }
  static void body(void* object, const void*) { static_cast<Case*>(object)->runner_body(); }
  template <class Row>
  static void row_body(void* object, const void* values) {
    static_cast<Case*>(object)->runner_body(*static_cast<const Row*>(values));
  }
};

template <class Case>
void run_case(std::string_view fixture, CallSite name) {
  using Steps = Lifetime<Case>;
  run_fixture_case(fixture, {&Steps::make, &Steps::set_up, &Steps::body, &Steps::tear_down, &Steps::destroy}, nullptr,
                   name);
}

template <class Case, class Row>
void run_row(std::string_view fixture, CallSite name, const Row& row) {
  using Steps = Lifetime<Case>;
  run_fixture_case(fixture,
                   {&Steps::make, &Steps::set_up, &Steps::template row_body<Row>, &Steps::tear_down, &Steps::destroy},
                   &row, name);
}

// The site of a case's name `prefix` columns right of the macro at `macro`.
constexpr CallSite name_site(CallSite macro, std::size_t prefix) {
  macro.column += static_cast<std::uint32_t>(prefix);
  return macro;
}

// The site to declare a case at with a macro whose name and parenthesis take
// `prefix` columns, so that its name lands at `name`.
constexpr CallSite macro_site(CallSite name, std::size_t prefix) {
  name.column -= static_cast<std::uint32_t>(prefix);
  return name;
}

}  // namespace runner::fixture_support

// The columns before `name` in `RUNNER_<macro>(Fixture, name`.
#define RUNNER_FIXTURE_NAME_COLUMNS(macro, Fixture) (sizeof(#macro "(" #Fixture ", ") - 1)

// Defines the class runner_fixture_case_<name> (Fixture and the body) and
// registers the case `name`; the braces of the body follow the macro.
#define RUNNER_FIXTURE_CASE(Fixture, name, ...)                                                            \
  namespace {                                                                                              \
  struct runner_fixture_case_##name : ::runner::fixture_support::Hooks<Fixture> {                          \
    void runner_body();                                                                                    \
  };                                                                                                       \
  }                                                                                                        \
  static constexpr ::runner::CallSite runner_fixture_site_##name = ::runner::fixture_support::name_site(   \
      ::runner::CallSite::here(), RUNNER_FIXTURE_NAME_COLUMNS(RUNNER_FIXTURE_CASE, Fixture));              \
  static void runner_case_##name() {                                                                       \
    ::runner::fixture_support::run_case<runner_fixture_case_##name>(#Fixture, runner_fixture_site_##name); \
  }                                                                                                        \
  static const ::runner::DeclaredCase runner_declared_##name{                                              \
      #name, &runner_case_##name, ::runner::CaseAttributes{__VA_ARGS__},                                   \
      ::runner::fixture_support::macro_site(runner_fixture_site_##name, sizeof("RUNNER_CASE(") - 1),       \
      RUNNER_DECLARING_UNIT};                                                                              \
  void runner_fixture_case_##name::runner_body()

// As RUNNER_TABLE_CASE, with the class runner_fixture_case_<name> (Fixture
// and the body, which takes `const Row& row`).
#define RUNNER_FIXTURE_TABLE_CASE(Fixture, name, Row, ...)                                                     \
  namespace {                                                                                                  \
  struct runner_fixture_case_##name : ::runner::fixture_support::Hooks<Fixture> {                              \
    void runner_body(const Row& row);                                                                          \
  };                                                                                                           \
  }                                                                                                            \
  static constexpr ::runner::CallSite runner_fixture_site_##name = ::runner::fixture_support::name_site(       \
      ::runner::CallSite::here(), RUNNER_FIXTURE_NAME_COLUMNS(RUNNER_FIXTURE_TABLE_CASE, Fixture));            \
  static void runner_table_case_##name(const Row& row) {                                                       \
    ::runner::fixture_support::run_row<runner_fixture_case_##name>(#Fixture, runner_fixture_site_##name, row); \
  }                                                                                                            \
  static const ::runner::TableRows<Row> runner_table_rows_##name{.rows = __VA_ARGS__};                         \
  static const ::runner::DeclaredTable<Row> runner_declared_table_##name{                                      \
      #name, &runner_table_case_##name, runner_table_rows_##name,                                              \
      ::runner::fixture_support::macro_site(runner_fixture_site_##name, sizeof("RUNNER_TABLE_CASE(") - 1),     \
      RUNNER_DECLARING_UNIT};                                                                                  \
  void runner_fixture_case_##name::runner_body([[maybe_unused]] const Row& row)

#endif  // RUNNER_LANGUAGE_SUPPORTED
