#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/checks.hpp"
#include "runner/diagnostics/failure_record_test_support.hpp"
#include "runner/fixture_case.hpp"
#include "runner/skip.hpp"

namespace runner::fixture_support {
namespace {

// What each fixture below did, in order, and where its failures are staged.
std::vector<std::string> steps;

// Which step of the Probe fixture fails, and how.
enum class Fault { none, check_in_constructor, throw_in_constructor, throw_in_set_up, check_in_body, throw_in_body,
                   skip_in_body, check_in_tear_down, check_in_destructor };
Fault fault = Fault::none;

// Logs its steps and fails in the one `fault` names.
class Probe {
 protected:
  Probe() {
    steps.push_back("construct");
    if (fault == Fault::check_in_constructor) check(false, "constructor check");
    if (fault == Fault::throw_in_constructor) throw std::runtime_error("constructor threw");
  }
  ~Probe() {
    steps.push_back("destroy");
    if (fault == Fault::check_in_destructor) check(false, "destructor check");
  }
  void set_up() {
    steps.push_back("set_up");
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
  steps.clear();
  fault = which;
  const std::optional<RaisedReport> ending = testing_support::case_ending_of(
      [] { run_case<ProbeCase>("Probe", kDeclared); });
  return ending ? ending->message : "passed";
}

TEST(FixtureCase, SetsUpRunsAndTearsDownInOrderAndNamesTheStageOfEachFailure) {
  const std::string set_up = "\ncontext: in the set-up of fixture `Probe`";
  const std::string tear_down = "\ncontext: in the tear-down of fixture `Probe`";
  const std::vector<std::string> whole{"construct", "set_up", "body", "tear_down", "destroy"};
  struct Row {
    Fault fault;
    std::vector<std::string> steps;
    std::string message;
  };
  for (const Row& row : std::vector<Row>{
           {Fault::none, whole, "passed"},
           {Fault::check_in_constructor, {"construct"}, "constructor check" + set_up},
           {Fault::throw_in_constructor, {"construct"}, "constructor threw" + set_up},
           {Fault::throw_in_set_up, {"construct", "set_up", "tear_down", "destroy"},
            "non-text failure payload of type `int`" + set_up},
           {Fault::check_in_body, whole, "body check"},
           {Fault::check_in_tear_down, whole, "tear_down check" + tear_down},
           {Fault::check_in_destructor, whole, "destructor check" + tear_down},
       }) {
    SCOPED_TRACE(static_cast<int>(row.fault));
    EXPECT_EQ(run_probe(row.fault), row.message);
    EXPECT_EQ(steps, row.steps);
  }
}

TEST(FixtureCase, TearDownFailuresFollowTheBodysFailureWhateverItRaised) {
  const std::string tear_down = "\ncontext: in the tear-down of fixture `Probe`";
  struct Probed : ProbeCase {
    ~Probed() { check(false, "after " + steps.back(), {"cases.cpp", 30, 5}); }
  };
  for (const auto& [which, body] : {std::pair{Fault::check_in_body, "body check"},
                                    std::pair{Fault::throw_in_body, "body threw"}}) {
    steps.clear();
    fault = which;
    const std::optional<RaisedReport> ending =
        testing_support::case_ending_of([] { run_case<Probed>("Probe", kDeclared); });
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->message, std::string(body) + "\nat cases.cpp:30:5:\nafter tear_down" + tear_down);
  }
}

TEST(FixtureCase, AnExceptionOfTheBodyIsReportedAtTheDeclarationAndASkipStaysASkip) {
  steps.clear();
  fault = Fault::throw_in_body;
  FailureRecord record;
  run_case<ProbeCase>("Probe", kDeclared);  // nothing raised: the exception is recorded
  const std::optional<RaisedReport> ending = record.settle(std::nullopt);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->message, "body threw");
  ASSERT_TRUE(ending->position.has_value());
  EXPECT_EQ((std::pair{ending->position->file, ending->position->line}), (std::pair{std::string_view("cases.cpp"), 10u}));
  EXPECT_EQ(ending->position->column, 21u);

  steps.clear();
  fault = Fault::skip_in_body;
  FailureRecord skipping;
  EXPECT_THROW(run_case<ProbeCase>("Probe", kDeclared), CaseSkip);
  EXPECT_EQ(skipping.skip_reason(), "not here");
  EXPECT_EQ(steps.back(), "destroy");
}

}  // namespace
}  // namespace runner::fixture_support
