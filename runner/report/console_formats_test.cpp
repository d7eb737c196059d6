// Behaviour the pretty and terse reports share, run against both: colour
// changes nothing but the colour calls, the first failed write ends the
// report, and --show-output lists the successes.

#include "runner/expression_checks.hpp"

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "runner/report/pretty_formatter.hpp"
#include "runner/report/report_test_support.hpp"
#include "runner/report/terse_formatter.hpp"
#include "runner/support/os_error.hpp"
#include "runner/typed_case.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::case_row;
using testing_support::FakeRun;
using testing_support::RecordingTerminal;

// One run with every coloured word: pass, fail, ignore and time limit, with
// times that reach each threshold of an integration case.
void coloured_run(ReportFormatter& formatter) {
  FakeRun run(formatter, 4);
  run.start();
  run.result({case_row("a_pass"), TestOutcome::passed(), "", 100ms});
  run.result({case_row("b_fail"), TestOutcome::failed(), "out\n", 700ms});
  CaseDescriptor ignored = case_row("c_ignored");
  ignored.ignore = true;
  run.result({ignored, TestOutcome::ignored()});
  run.result({case_row("d_slow"), TestOutcome::time_limit_exceeded(), "", 1500ms});
  run.finish(2s);
}

// A --show-output run (the formatter built with it): one success that
// printed, one silent.
void show_output_run(ReportFormatter& formatter) {
  FakeRun run(formatter, 2);
  run.start();
  run.result({case_row("p_says"), TestOutcome::passed(), "said hi\n"});
  run.result({case_row("a_silent"), TestOutcome::passed()});
  run.finish(500ms);
}

struct Pretty {
  static std::unique_ptr<ReportFormatter> make(ColourTerminal& out, bool colour, bool show_output = false) {
    return std::make_unique<PrettyFormatter>(out, colour, true, TimeLimits{}, show_output);
  }
  static constexpr const char* kColouredRun =
      "\nrunning 4 tests\n"
      "test a_pass ... <green>ok</> <0.100s>\n"
      "test b_fail ... <red>FAILED</><yellow> <0.700s></>\n"
      "test c_ignored ... <yellow>ignored</>\n"
      "test d_slow ... <red>FAILED (time limit exceeded)</><red> <1.500s></>\n"
      "\nfailures:\n\n---- b_fail stdout ----\nout\n\n\nfailures:\n    b_fail\n"
      "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    d_slow\n"
      "\ntest result: <red>FAILED</>. 1 passed; 2 failed; 1 ignored; 0 measured; 0 filtered out; "
      "finished in 2.00s\n\n";
};

struct Terse {
  static std::unique_ptr<ReportFormatter> make(ColourTerminal& out, bool colour, bool show_output = false) {
    return std::make_unique<TerseFormatter>(out, colour, true, show_output);
  }
  static constexpr const char* kColouredRun =
      "\nrunning 4 tests\n"
      "<green>.</> 1/4\nb_fail --- <red>FAILED</>\n"
      "<yellow>i</> 3/4\nd_slow --- <red>FAILED</>\n"
      "\nfailures:\n\n---- b_fail stdout ----\nout\n\n\nfailures:\n    b_fail\n"
      "\ntest result: <red>FAILED</>. 1 passed; 2 failed; 1 ignored; 0 measured; 0 filtered out; "
      "finished in 2.00s\n\n";
};

}  // namespace

// The formats name their cases: console_formats_..::pretty and ::terse.
template <>
struct TypeName<Pretty> {
  static constexpr const char* value = "pretty";
};
template <>
struct TypeName<Terse> {
  static constexpr const char* value = "terse";
};

namespace {

using Formats = runner::Types<Pretty, Terse>;

RUNNER_TYPED_CASE(console_formats_colour_on_and_off_write_the_same_text, Formats) {
  RecordingTerminal plain;
  coloured_run(*TypeParam::make(plain, false));
  RUNNER_EXPECT_EQ(plain.colour_calls(), 0u);

  RecordingTerminal coloured;
  coloured_run(*TypeParam::make(coloured, true));
  RUNNER_EXPECT_EQ(coloured.text(), plain.text());
  RUNNER_EXPECT_EQ(coloured.marked(), TypeParam::kColouredRun);
}

// Failing at any write or colour switch ends the operation with the error at
// once: what was written is exactly the beginning of the complete report.
RUNNER_TYPED_CASE(console_formats_first_write_failure_propagates_and_stops_writing, Formats) {
  RecordingTerminal complete;
  coloured_run(*TypeParam::make(complete, true));

  for (std::size_t fail_at = 0; fail_at < complete.operations(); ++fail_at) {
    RecordingTerminal out(fail_at);
    auto formatter = TypeParam::make(out, true);
    try {
      coloured_run(*formatter);
      runner::expect(false, "no error for a failure at operation " + std::to_string(fail_at));
    } catch (const IoError& error) {
      RUNNER_EXPECT_EQ(error.code().value(), EPIPE);
    }
    RUNNER_EXPECT_EQ(out.operations(), fail_at);
    RUNNER_EXPECT_EQ(out.marked(), complete.marked().substr(0, out.marked().size()));
  }
}

// Both formats write the successes section the same way; only the result
// lines before it differ.
RUNNER_TYPED_CASE(console_formats_show_output_lists_the_successes, Formats) {
  RecordingTerminal out;
  show_output_run(*TypeParam::make(out, false, true));
  const std::string section =
      "\nsuccesses:\n\n---- p_says stdout ----\nsaid hi\n\n\nsuccesses:\n    a_silent\n    p_says\n"
      "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 0.50s\n\n";
  const std::string results = std::is_same_v<TypeParam, Pretty> ? "test p_says ... ok\ntest a_silent ... ok\n" : "..";
  RUNNER_EXPECT_EQ(out.text(), "\nrunning 2 tests\n" + results + section);
}

}  // namespace
}  // namespace runner
