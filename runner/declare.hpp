#pragma once

#include "runner/version.hpp"
#if RUNNER_LANGUAGE_SUPPORTED

// Declaring cases in a source file, without writing case table rows by hand.
//
//   #include "runner/declare.hpp"
//
//   RUNNER_CASE(adds_small_numbers) {
//     runner::check(1 + 1 == 2, "1 + 1 is not 2");
//   }
//
//   RUNNER_CASE(waits_for_a_fix, .ignore = true, .ignore_message = "not yet") {}
//
// RUNNER_CASE(name, attributes...) defines the case's body and registers the
// case before main runs. `name` is an identifier and is the case's name. The
// optional attributes are designated initialisers of runner::CaseAttributes,
// in the order of its fields. The case's row records where it is declared:
// `source_path` is the file as the compiler names it, `start_line` and
// `end_line` the line of RUNNER_CASE, and `start_col` and `end_col` the span
// of the name when the declaration is written `RUNNER_CASE(name` (no space
// before the name).
//
// runner::check and runner::fail fail the case at the caller's position, the
// line and column the compiler gives for the call, and end its body with a
// CaseFailure, as the checks of runner/checks.hpp do (which see for what
// catching it does, and for checks in destructors and off the case's thread).
//
// Link runner::main for a main() that runs every declared case, or call
// runner::run_declared_cases from your own. Declare the cases in the
// executable's own sources or in a library made by runner_add_case_library
// (CMake): the linker leaves out the object files of a plain static library
// that nothing else references, and their cases with them.

// A file that only declares cases and checks conditions parses this header
// and the few it includes, none of the standard's heavy ones: texts are
// runner::Text and runner::OptionalText (runner/text.hpp), which take and
// give the standard's strings and views. The case table, a case's row and
// declared_cases() are in runner/case_descriptor.hpp.

#include "runner/case_attributes.hpp"
#include "runner/source_position.hpp"
#include "runner/text.hpp"

namespace runner {

struct CaseDescriptor;

// One declared case: builds its row and adds it to the declared cases when
// constructed (at static initialisation). Lives, with its row, until exit.
// `unit` is the translation unit that declares it (RUNNER_DECLARING_UNIT),
// named when its name is declared twice.
class DeclaredCase {
 public:
  DeclaredCase(Text name, void (*body)(), const CaseAttributes& attributes, CallSite where, Text unit = {});
  DeclaredCase(const DeclaredCase&) = delete;
  DeclaredCase& operator=(const DeclaredCase&) = delete;
  ~DeclaredCase();

  // The case's row (complete in runner/case_descriptor.hpp).
  const CaseDescriptor& descriptor() const noexcept { return *descriptor_; }

 private:
  // Owned; held by address so that this header needs no complete row.
  CaseDescriptor* descriptor_;
};

// Runs the declared cases as run_static_cases runs a table, and returns the
// process's exit status. When two cases share a name or a name holds a
// control character, the help still shows, but a listing or a run is
// refused: "error: " and the reason (where the name is declared, by which
// translation units, and how to resolve it) on standard error and status 101.
int run_declared_cases(int argc, char** argv);

// The name of the case whose body runs on the calling thread, as the case
// table and the reports name it (a table case's name with its row's); empty
// on a thread that runs no case, such as one the case started. The text
// lives as long as the case table.
Text current_case_name() noexcept;

// Fails the running case with `message` at `where` unless `condition` holds.
void check(bool condition, Text message, CallSite where = CallSite::here());

// Fails the running case with `message` at `where` and ends its body. It never
// returns, so it raises even in a destructor that runs while an exception
// unwinds, which ends the process: use check(false, ...) there.
[[noreturn]] void fail(Text message, CallSite where = CallSite::here());

}  // namespace runner

// The main source file of the translation unit being compiled, where the
// compiler names it (a header's declarations then tell which source file
// included them); empty where it does not.
#if defined(__BASE_FILE__)
#define RUNNER_DECLARING_UNIT __BASE_FILE__
#else
#define RUNNER_DECLARING_UNIT ""
#endif

// Defines a case body named runner_case_<name> and registers it as the case
// `name` with the given attributes; the braces of the body follow the macro.
#define RUNNER_CASE(name, ...)                                                                                   \
  static void runner_case_##name();                                                                              \
  static const ::runner::DeclaredCase runner_declared_##name{#name, &runner_case_##name,                         \
                                                             ::runner::CaseAttributes{__VA_ARGS__},              \
                                                             ::runner::CallSite::here(), RUNNER_DECLARING_UNIT}; \
  static void runner_case_##name()

#endif  // RUNNER_LANGUAGE_SUPPORTED
