/*
 * Runs a fixture whose steps log themselves and fail on demand, then compares both the log and the
 * message the case ends with. The tests share two variables, the log and the chosen fault, so each
 * run has to clear the one and set the other before it starts. The faults cover construction,
 * set-up, body, tear-down and destruction, and the expected messages show which of these stages
 * add a context line. Two further cases look at failures that pile up and at what leaves the
 * fixture as a skip.
 */
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/checks.hpp"
#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/table_case.hpp"
#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/fixture_case.hpp"
#include "runner/skip.hpp"

namespace runner::fixture_support {
namespace {

// What each fixture below did, in order, and where its failures are staged.
std::vector<std::string> steps;

// Which step of the Probe fixture fails, and how.
enum class Fault {
  none,
  check_in_constructor,
  throw_in_constructor,
  throw_in_set_up,
  check_in_body,
  throw_in_body,
  skip_in_body,
  check_in_tear_down,
  check_in_destructor
};
Fault fault = Fault::none;

// Logs its steps and fails in the one `fault` names.
class Probe {
 protected:
  // The step is logged before the fault, so a failing constructor still leaves "construct" in the
  // log. An object whose constructor threw is not destroyed, which is why those rows expect no
  // other step.
  Probe() {
    steps.push_back("construct");
    if (fault == Fault::check_in_constructor) check(false, "constructor check");
    if (fault == Fault::throw_in_constructor) throw std::runtime_error("constructor threw");
  }
  ~Probe() {
    steps.push_back("destroy");
    // A throw out of this destructor would end the program. The fixture is destroyed while a
    // ChecksOnlyRecord lives, and the failure is expected in the final message instead.
    if (fault == Fault::check_in_destructor) check(false, "destructor check");
  }
  void set_up() {
    steps.push_back("set_up");
    // An int carries no text, so the expected message names its type instead.
    if (fault == Fault::throw_in_set_up) throw 7;
  }
  void tear_down() {
    steps.push_back("tear_down");
    if (fault == Fault::check_in_tear_down) check(false, "tear_down check");
  }
};

// The case object the declaring macro would make: the fixture with its body.
struct ProbeCase : Hooks<Probe> {
  void runner_body() {
    steps.push_back("body");
    if (fault == Fault::check_in_body) check(false, "body check");
    if (fault == Fault::throw_in_body) throw std::logic_error("body threw");
    if (fault == Fault::skip_in_body) skip("not here");
  }
};

constexpr CallSite kDeclared{"cases.cpp", 10, 21};

// The message the case ends with, or "passed".
std::string run_probe(Fault which) {
  // The log outlives a run; without this, the steps of the previous row would be counted in this
  // one.
  steps.clear();
  fault = which;
  const std::optional<RaisedReport> ending =
      testing_support::case_ending_of([] { run_case<ProbeCase>("Probe", kDeclared); });
  return ending ? ending->message : "passed";
}

const std::string kSetUp = "\ncontext: in the set-up of fixture `Probe`";
const std::string kTearDown = "\ncontext: in the tear-down of fixture `Probe`";
const std::vector<std::string> kWhole{"construct", "set_up", "body", "tear_down", "destroy"};

struct StageRow {
  Fault fault;
  std::vector<std::string> steps;
  std::string message;
};

// When set_up throws, the object already exists, so the body is skipped but tear_down and destroy
// still run. The body's own failure has no context line, because it runs between the two stages.
RUNNER_TABLE_CASE(fixture_case_sets_up_runs_and_tears_down_in_order_and_names_the_stage_of_each_failure, StageRow,
                  {{"none", {Fault::none, kWhole, "passed"}},
                   {"check_in_constructor", {Fault::check_in_constructor, {"construct"}, "constructor check" + kSetUp}},
                   {"throw_in_constructor", {Fault::throw_in_constructor, {"construct"}, "constructor threw" + kSetUp}},
                   {"throw_in_set_up",
                    {Fault::throw_in_set_up,
                     {"construct", "set_up", "tear_down", "destroy"},
                     "non-text failure payload of type `int`" + kSetUp}},
                   {"check_in_body", {Fault::check_in_body, kWhole, "body check"}},
                   {"check_in_tear_down", {Fault::check_in_tear_down, kWhole, "tear_down check" + kTearDown}},
                   {"check_in_destructor", {Fault::check_in_destructor, kWhole, "destructor check" + kTearDown}}}) {
  RUNNER_EXPECT_EQ(run_probe(row.fault), row.message);
  RUNNER_EXPECT_EQ(steps, row.steps);
}

RUNNER_CASE(fixture_case_tear_down_failures_follow_the_bodys_failure_whatever_it_raised) {
  struct Probed : ProbeCase {
    // This body runs before the base destructor logs "destroy", so steps.back() is still
    // "tear_down" and the message reads "after tear_down".
    ~Probed() { check(false, "after " + steps.back(), {"cases.cpp", 30, 5}); }
  };
  for (const auto& [which, body] :
       {std::pair{Fault::check_in_body, "body check"}, std::pair{Fault::throw_in_body, "body threw"}}) {
    steps.clear();
    fault = which;
    const std::optional<RaisedReport> ending =
        testing_support::case_ending_of([] { run_case<Probed>("Probe", kDeclared); });
    RUNNER_CHECK(ending.has_value());
    RUNNER_EXPECT_EQ(ending->message, std::string(body) + "\nat cases.cpp:30:5:\nafter tear_down" + kTearDown);
  }
}

RUNNER_CASE(fixture_case_reports_an_exception_of_the_body_at_the_declaration_and_a_skip_stays_a_skip) {
  // The records are this test's own while they live, so what they hold is
  // taken out first and checked after.
  steps.clear();
  fault = Fault::throw_in_body;
  std::optional<RaisedReport> ending;
  {
    FailureRecord record;
    run_case<ProbeCase>("Probe", kDeclared);  // nothing raised: the exception is recorded
    // An exception that is neither a check's failure nor a skip is recorded rather than rethrown,
    // so there is no raised failure to hand over.
    ending = record.settle(std::nullopt);
  }
  RUNNER_CHECK(ending.has_value());
  RUNNER_EXPECT_EQ(ending->message, "body threw");
  RUNNER_CHECK(ending->position.has_value());
  RUNNER_EXPECT_EQ(std::string_view(ending->position->file), "cases.cpp");
  RUNNER_EXPECT_EQ(ending->position->line, 10u);
  RUNNER_EXPECT_EQ(ending->position->column, 21u);

  steps.clear();
  fault = Fault::skip_in_body;
  bool skipped = false;
  std::optional<std::string> reason;
  {
    FailureRecord skipping;
    try {
      run_case<ProbeCase>("Probe", kDeclared);
    } catch (const CaseSkip&) {
      skipped = true;
    }
    reason = skipping.skip_reason();
  }
  expect(skipped, "the skip did not leave the fixture case");
  RUNNER_EXPECT_EQ(reason, std::optional<std::string>("not here"));
  // The skip is held back until the fixture is torn down, so the log still ends with the
  // destructor.
  RUNNER_EXPECT_EQ(steps.back(), "destroy");
}

}  // namespace
}  // namespace runner::fixture_support
