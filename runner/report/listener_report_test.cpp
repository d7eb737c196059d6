/*
 * Checks how listeners are attached to a run and what becomes of their exceptions. A fake built-in
 * report and a noting listener add a line for each operation they get to the one vector `seen`, so
 * a single comparison covers both the content and the order between them. Another listener throws
 * from a chosen event. `seen` and the settings of that listener outlive a test, so the loops reset
 * them before each pass.
 */
#include "runner/report/listener_report.hpp"

#include <array>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/note.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/support/concat.hpp"
#include "runner/support/os_error.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::case_row;

// What every report and listener of a test saw, in the order they saw it.
std::vector<std::string> seen;

// A built-in report that notes each operation as "report <operation>" and
// returns `success` at the run's end.
class BuiltInReport final : public ReportFormatter {
 public:
  // The test picks the flag, so that a run's success can be seen to come from this report and not
  // from the listeners, whose own flag is true.
  explicit BuiltInReport(bool success = true) : success_(success) {}
  void on_run_start(std::size_t count, std::optional<std::uint64_t>) override {
    seen.push_back("report run_start " + std::to_string(count));
  }
  void on_case_start(const CaseDescriptor& d) override { seen.push_back("report start " + std::string(d.name)); }
  void on_case_timeout(const CaseDescriptor& d) override { seen.push_back("report timeout " + std::string(d.name)); }
  void on_case_result(const CompletedTest& r, const RunSummary&) override {
    seen.push_back("report result " + std::string(r.descriptor.name));
  }
  bool on_run_finish(const RunSummary&) override {
    seen.push_back("report finish");
    return success_;
  }

 private:
  bool success_;
};

// A listener that notes every event it gets, with the views' fields, as
// "<tag> <event> ...".
template <char Tag>
class NotingListener final : public Listener {
 public:
  void on_run_start(const RunStartEvent& e) override {
    // A missing seed is noted as "-", which keeps it apart from a seed of 0.
    note("run_start " + std::to_string(e.case_count) + " seed " +
         (e.shuffle_seed ? std::to_string(*e.shuffle_seed) : "-"));
  }
  void on_case_start(const CaseStartEvent& e) override { note("start " + std::string(e.name)); }
  void on_case_end(const CaseEndEvent& e) override {
    // The outcome is noted as its number, so the expected lines depend on the order of the
    // enumerators: 0 is passed, 1 failed, 2 ignored and 4 over the time limit. The brackets make
    // an empty message or output visible.
    note("end " + std::string(e.name) + " " + std::to_string(static_cast<int>(e.outcome)) + " [" +
         std::string(e.message) + "] " + (e.duration ? std::to_string(e.duration->count()) : "-") + " [" +
         std::string(e.output) + "]");
  }
  void on_run_end(const RunEndEvent& e) override {
    note("run_end " + std::to_string(e.passed) + "/" + std::to_string(e.failed) + "/" + std::to_string(e.ignored) +
         "/" + std::to_string(e.measured) + "/" + std::to_string(e.filtered_out) + " " +
         (e.duration ? std::to_string(e.duration->count()) : "-"));
  }

 private:
  // The tag is a template argument, so 'a' and 'b' give two listener types, each with its own
  // make_listener function, and their lines can be told apart in `seen`.
  static void note(const std::string& event) { seen.push_back(std::string(1, Tag) + " " + event); }
};

// Throws from the event named by `where`: a std::exception with text, or an
// int, which has none.
struct ThrowingListener final : Listener {
  // Static because the listener is made by a factory inside ListenerReports, where a test has no
  // object to set up. Both values have to be set before the event is sent.
  static inline std::string where;
  static inline bool as_int = false;
  // Compares by text, so `where` has to be spelled exactly as in one of the overrides below; with
  // another spelling nothing is thrown.
  static void maybe_throw(const char* event) {
    if (where != event) return;
    // With no text to quote, the error has to fall back on the type and say "threw a int".
    if (as_int) throw 7;
    throw std::runtime_error("disk full");
  }
  void on_run_start(const RunStartEvent&) override { maybe_throw("run_start"); }
  void on_case_start(const CaseStartEvent&) override { maybe_throw("case_start"); }
  void on_case_end(const CaseEndEvent&) override { maybe_throw("case_end"); }
  void on_run_end(const RunEndEvent&) override { maybe_throw("run_end"); }
};

// Stands for a factory that adds no listener; the run has to go on without it.
std::unique_ptr<Listener> no_listener() { return nullptr; }
// Throws before a listener exists, so the error has no listener type to name.
std::unique_ptr<Listener> failing_factory() { throw std::runtime_error("no room"); }

// The default time of 5ns differs from the 7ns, 9ns and 11ns given below, so a duration that
// reached the wrong event would show.
CompletedTest result(std::string_view name, TestOutcome outcome, std::string output = "",
                     std::optional<Duration> time = 5ns) {
  return CompletedTest{0, case_row(name), std::move(outcome), time, std::move(output)};
}

// Each event reaches the built-in reports first, then each listener in the
// order of its factory, with the case's name, outcome kind, message, time and
// output; a long-running warning reaches no listener, and no listener changes
// the run's success flag.
RUNNER_CASE(listener_report_each_event_reaches_the_listeners_after_the_built_in_reports_in_order) {
  for (bool success : {true, false}) {
    auto note = runner::note("success: ", success);
    seen.clear();
    BuiltInReport built_in(success);
    // The factory that returns null sits between the two others, which shows that skipping it
    // neither ends the loop nor changes the order: b still comes after a.
    const std::array<ListenerFactory, 3> factories{&make_listener<NotingListener<'a'>>, &no_listener,
                                                   &make_listener<NotingListener<'b'>>};
    ListenerReports reports(built_in, factories);
    ReportFormatter& run = reports.formatter();
    run.on_run_start(4, 42);
    run.on_case_start(case_row("x"));
    run.on_case_timeout(case_row("x"));
    RunSummary summary;
    run.on_case_result(result("x", TestOutcome::failed_with_message("boom"), "printed\n"), summary);
    // For an ignored case the event's message is the descriptor's ignore message, and its duration
    // is missing. The output is passed on all the same, so "[dropped]" is expected in the
    // listeners' lines.
    CompletedTest ignored = result("y", TestOutcome::ignored(), "dropped", std::nullopt);
    ignored.descriptor.ignore_message = "not yet";
    run.on_case_result(ignored, summary);
    run.on_case_result(result("z", TestOutcome::passed(), "", 7ns), summary);
    run.on_case_result(result("t", TestOutcome::time_limit_exceeded(), "", 9ns), summary);
    // The leading 4 is the total, which the event leaves out. The listeners' line therefore begins
    // with the 1 passed and reads 1/2/1/0/3, then 11 for the time.
    summary = RunSummary{4, 1, 2, 1, 0, 3, 11ns};
    // In the second pass the built-in report returns false while both listeners' reports return
    // true, and the result still has to be false.
    RUNNER_EXPECT_EQ(run.on_run_finish(summary), success);
    RUNNER_EXPECT_EQ(seen, (std::vector<std::string>{"report run_start 4",
                                                     "a run_start 4 seed 42",
                                                     "b run_start 4 seed 42",
                                                     "report start x",
                                                     "a start x",
                                                     "b start x",
                                                     "report timeout x",
                                                     "report result x",
                                                     "a end x 1 [boom] 5 [printed\n]",
                                                     "b end x 1 [boom] 5 [printed\n]",
                                                     "report result y",
                                                     "a end y 2 [not yet] - [dropped]",
                                                     "b end y 2 [not yet] - [dropped]",
                                                     "report result z",
                                                     "a end z 0 [] 7 []",
                                                     "b end z 0 [] 7 []",
                                                     "report result t",
                                                     "a end t 4 [] 9 []",
                                                     "b end t 4 [] 9 []",
                                                     "report finish",
                                                     "a run_end 1/2/1/0/3 11",
                                                     "b run_end 1/2/1/0/3 11"}));
  }
}

// With no listener registered the built-in reports are used as they are,
// not through a fan-out.
RUNNER_CASE(listener_report_no_listener_leaves_the_built_in_reports_alone) {
  BuiltInReport built_in;
  ListenerReports reports(built_in, {});
  // The addresses are compared because a fan-out around the one report would pass on the same
  // calls and could not be told apart by its behaviour.
  RUNNER_EXPECT_EQ(&reports.formatter(), &built_in);
}

// Whatever a listener throws, from any event or from its making, is an
// output error naming the listener and what it threw; the built-in reports
// have already had the event.
RUNNER_CASE(listener_report_what_a_listener_throws_is_an_output_error) {
  struct Row {
    std::string where;
    bool as_int;
    std::function<void(ReportFormatter&)> event;
    std::string built_in_saw;
  };
  // This is the demangled name of the listener's class, including its namespaces, so renaming or
  // moving the struct changes the expected text.
  const std::string type = "runner::(anonymous namespace)::ThrowingListener: ";
  // Each row calls the operation that leads to the event in its `where`. Only the case_end row
  // throws the int; the others throw the exception with the text "disk full".
  const std::vector<Row> rows = {
      {"run_start", false, [](ReportFormatter& r) { r.on_run_start(1, std::nullopt); }, "report run_start 1"},
      {"case_start", false, [](ReportFormatter& r) { r.on_case_start(case_row("x")); }, "report start x"},
      {"case_end", true, [](ReportFormatter& r) { r.on_case_result(result("x", TestOutcome::passed()), {}); },
       "report result x"},
      {"run_end", false, [](ReportFormatter& r) { r.on_run_finish({}); }, "report finish"},
  };
  for (const Row& row : rows) {
    seen.clear();
    ThrowingListener::where = row.where;
    ThrowingListener::as_int = row.as_int;
    BuiltInReport built_in;
    const std::array<ListenerFactory, 1> factories{&make_listener<ThrowingListener>};
    ListenerReports reports(built_in, factories);
    try {
      row.event(reports.formatter());
      // Reached only if the operation returned normally, which would mean that the listener's
      // exception was lost on the way.
      runner::expect(false, runner::concat({row.where, " threw nothing"}));
    } catch (const IoError& error) {
      // The expected text has three parts: the kind of error, the listener's type and what it
      // threw. The last argument names the row, as the loop shares this check.
      RUNNER_EXPECT_EQ(std::string(error.what()),
                       "ListenerFailed: " + type + (row.as_int ? "threw a int" : "disk full"), row.where);
    }
    // Exactly one line is expected: the built-in report had the event before the listener threw,
    // and no other operation was called.
    RUNNER_EXPECT_EQ(seen, std::vector<std::string>{row.built_in_saw}, row.where);
  }
  BuiltInReport built_in;
  // This failure comes earlier than those in the rows: the factories run in the constructor of
  // ListenerReports, so the exception leaves from there and no event is ever sent.
  const std::array<ListenerFactory, 1> failing{&failing_factory};
  try {
    ListenerReports reports(built_in, failing);
    runner::expect(false, "the factory's exception was lost");
  } catch (const IoError& error) {
    // Fixed words stand where a listener's type would be, followed by the text of the factory's
    // exception.
    RUNNER_EXPECT_EQ(std::string_view(error.what()), std::string_view("ListenerFailed: a listener's factory: no room"));
  }
}

}  // namespace
}  // namespace runner
