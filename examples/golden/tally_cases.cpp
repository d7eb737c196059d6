// Golden cases of tally: each runs the program and compares what it did
// with the files in golden/. Record them with GOLDEN_RECORD=1.
#include "runner/declare.hpp"
#include "runner/golden.hpp"

namespace golden = runner::golden;

namespace {

golden::Command tally() { return golden::Command{TALLY_PROGRAM}; }

golden::Store store() { return golden::Store(GOLDEN_FOLDER); }

}  // namespace

RUNNER_CASE(counts_standard_input) {
  golden::Command command = tally();
  // With no file named, tally reads this text and prints just the total: 2 lines, 3 words.
  command.input = "one two\nthree\n";
  store().check_outcome("counts_standard_input", golden::run_or_fail(command));
}

RUNNER_CASE(counts_each_file_and_the_total) {
  golden::Sandbox sandbox;
  golden::Store files = store();
  // tally prints each path as it was given, so the sandbox's own path would otherwise end up in
  // the compared output.
  files.normalise_sandbox(sandbox);
  golden::Command write = {"sh", {"-c", "printf 'a b c\\n' > a.txt; printf 'd\\ne\\n' > b.txt"}, {}};
  // The script's redirections use relative names, so they land in the sandbox only because it runs
  // there. Expected total: 1 + 2 = 3 lines, 3 + 2 = 5 words.
  write.working_dir = sandbox.path();
  golden::run_or_fail(write);
  golden::Command command = tally().arg(sandbox.path() / "a.txt").arg(sandbox.path() / "b.txt");
  files.check_outcome("counts_each_file_and_the_total", golden::run_or_fail(command),
                      golden::kExitCode | golden::kStdout);
}

RUNNER_CASE(names_a_file_it_cannot_open) {
  golden::Sandbox sandbox;
  // Nothing creates absent.txt; tally reports it, still prints a zero total and exits with 1.
  golden::Command command = tally().arg(sandbox.path() / "absent.txt");
  store().normalise_sandbox(sandbox).check_outcome("names_a_file_it_cannot_open", golden::run_or_fail(command));
}

RUNNER_CASE(rejects_an_unknown_option) {
  // A leading dash ends tally with status 2 before any total is printed.
  golden::Command command = tally().arg("--fast");
  command.time_limit = std::chrono::seconds(30);
  store().check_outcome("rejects_an_unknown_option", golden::run_or_fail(command));
}
