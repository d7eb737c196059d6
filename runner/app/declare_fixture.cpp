#include <exception>
#include <string>

#include "runner/diagnostics/context_notes.hpp"
#include "runner/diagnostics/failure_record.hpp"
#include "runner/diagnostics/raised.hpp"
#include "runner/fixture_case.hpp"
#include "runner/support/concat.hpp"

namespace runner::fixture_support {

namespace {

// Names the stage of a fixture ("set-up", "tear-down") in the failures of
// the checks on this thread while it lives, as a context note does.
class FixtureStage {
 public:
  FixtureStage(std::string_view stage, std::string_view fixture)
      : text_(concat({"in the ", stage, " of fixture `", fixture, "`"})) {
    push_context_note(text_);
  }
  ~FixtureStage() { remove_context_note(text_); }
  FixtureStage(const FixtureStage&) = delete;
  FixtureStage& operator=(const FixtureStage&) = delete;

 private:
  std::string text_;
};

// Call in a catch block. A check's failure or a skip is kept, to be raised
// once the fixture is torn down; any other exception is recorded on the case
// as a failure at `declared`, with its text and the notes in scope, so that it
// is reported before what tear-down records, and nothing is kept.
std::exception_ptr keep_failure(const SourcePosition& declared) {
  try {
    throw;
  } catch (const CaseFailure&) {
    return std::current_exception();
  } catch (const CaseSkip&) {
    return std::current_exception();
  } catch (...) {
    settle_failed_check(false, describe_current_failure(declared).message, declared);
    return nullptr;
  }
}

}  // namespace

void run_fixture_case(std::string_view fixture, const FixtureSteps& steps, const void* values, CallSite declared) {
  std::exception_ptr ended;
  void* object = nullptr;
  bool set_up = false;
  {
    const FixtureStage stage("set-up", fixture);
    try {
      object = steps.make();
      steps.set_up(object);
      set_up = true;
    } catch (...) {
      ended = keep_failure(declared);
    }
  }
  if (object == nullptr) {
    if (ended) std::rethrow_exception(ended);
    return;
  }
  // The body runs only on a fixture that was set up whole.
  if (set_up) {
    try {
      steps.body(object, values);
    } catch (...) {
      ended = keep_failure(declared);
    }
  }
  {
    const FixtureStage stage("tear-down", fixture);
    const ChecksOnlyRecord quiet;
    try {
      steps.tear_down(object);
    } catch (...) {
      if (const std::exception_ptr raised = keep_failure(declared); raised && !ended) ended = raised;
    }
    steps.destroy(object);
  }
  if (ended) std::rethrow_exception(ended);
}

}  // namespace runner::fixture_support
