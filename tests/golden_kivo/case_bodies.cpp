/*
 * Runs the kivo tool in a fresh sandbox home for each case and holds the result against golden
 * files and expected stderr phrases. A body builds its command from the home and the context,
 * starts it through run_or_fail, then checks the exit code first and after it stdout, stderr or
 * the ready file where the case has them. Starts and checks carry a fixed source position through
 * at(), so a failed start or a mismatch reports those numbers and not the line the call stands on.
 */
#include "case_bodies.hpp"

#include <string_view>

#include "failure_messages.hpp"
#include "golden_checks.hpp"
#include "sandbox_home.hpp"
#include "tool_command.hpp"

namespace golden {

namespace {

// One direct run whose only check is the exit code.
void exit_code_only(const CaseContext& context, std::string_view short_name, std::string_view word,
                    std::string_view context_text, runner::SourcePosition start, runner::SourcePosition exit_code) {
  SandboxHome home = sandbox_home(context);
  // The context text and the first position serve a failed start only; a tool that starts but
  // exits with the wrong code is reported at the second position under the short name.
  runner::golden::Outcome outcome =
      run_or_fail(tool_command(home, context).arg(std::string(word)), context_text, start);
  check_exit_code(short_name, outcome, exit_code, context);
}

}  // namespace

void golden_list_empty(const CaseContext& context) {
  SandboxHome home = sandbox_home(context);
  runner::golden::Outcome outcome =
      run_or_fail(tool_command(home, context).arg("list"), "failed to run kivo.sh list", at(87, 10));
  check_exit_code("list_empty", outcome, at(89, 5), context);
  check_stdout("list_empty", outcome, at(95, 5), context);
  check_stderr_contains("list_empty", outcome, "No kivos.", "contain", at(98, 5));
}

void golden_unknown_cmd(const CaseContext& context) {
  SandboxHome home = sandbox_home(context);
  runner::golden::Outcome outcome =
      run_or_fail(tool_command(home, context).arg("foobar"), "failed to run kivo.sh foobar", at(111, 10));
  check_exit_code("unknown_cmd", outcome, at(113, 5), context);
  // The two phrases are checked apart, so usage text that does not name the bad word fails here,
  // and a message without the usage fails at the next check.
  check_stderr_contains("unknown_cmd", outcome, "foobar", "mention", at(119, 5));
  check_stderr_contains("unknown_cmd", outcome, "Usage:", "contain", at(124, 5));
}

void golden_stop_nonexistent(const CaseContext& context) {
  SandboxHome home = sandbox_home(context);
  runner::golden::Outcome outcome = run_or_fail(tool_command(home, context).arg("stop").arg("nosuchid"),
                                                "failed to run kivo.sh stop nosuchid", at(138, 10));
  check_exit_code("stop_nonexistent", outcome, at(140, 5), context);
  check_stderr_contains("stop_nonexistent", outcome, "STOPPED:nosuchid", "contain", at(146, 5));
}

void golden_cleanup_session_empty(const CaseContext& context) {
  exit_code_only(context, "cleanup_session_empty", "cleanup-session", "failed to run kivo.sh cleanup-session",
                 at(159, 10), at(161, 5));
}

void golden_session_resume_empty(const CaseContext& context) {
  exit_code_only(context, "session_resume_empty", "session-resume", "failed to run kivo.sh session-resume", at(174, 10),
                 at(176, 5));
}

void golden_setup(const CaseContext& context) {
  SandboxHome home = sandbox_home(context);
  runner::golden::Outcome outcome = run_or_fail(tool_command(home, context).arg("setup").arg("testid"),
                                                "failed to run kivo.sh setup testid", at(194, 10));
  check_exit_code("setup", outcome, at(196, 5), context);
  check_stderr_contains("setup", outcome, "READY:testid", "contain", at(202, 5));
  // The announcement alone is not enough: a tool that prints READY:testid but leaves no ready file
  // in the home ends the case here.
  check_ready_file(home, at(208, 5));
}

void golden_deliver(const CaseContext& context) {
  SandboxHome home = sandbox_home(context);
  // Only has to start: its outcome is not examined.
  run_or_fail(tool_command(home, context).arg("setup").arg("recvr"), "setup recvr failed", at(219, 10));
  // The message is piped in by a shell, with {} standing for the tool. It runs in the same home as
  // the setup above, which has to come first so that recvr is there to receive it.
  runner::golden::Outcome outcome = run_or_fail(
      pipeline_command(home, "echo 'hello world' | {} deliver recvr senderid", context), "deliver failed", at(233, 10));
  check_exit_code("deliver", outcome, at(235, 5), context);
  check_stderr_contains("deliver", outcome, "SENT:recvr", "contain", at(241, 5));
  // Tidying up: neither a start error nor the outcome matters.
  (void)runner::golden::run(tool_command(home, context).arg("stop").arg("recvr"));
}

void golden_deliver_no_target(const CaseContext& context) {
  SandboxHome home = sandbox_home(context);
  // No setup comes before this pipeline, so the fresh home holds no nosuchid and the tool is
  // expected to answer NO_PERCH.
  runner::golden::Outcome outcome =
      run_or_fail(pipeline_command(home, "echo 'msg' | {} deliver nosuchid fromid", context),
                  "deliver_no_target failed", at(269, 10));
  check_exit_code("deliver_no_target", outcome, at(271, 5), context);
  check_stderr_contains("deliver_no_target", outcome, "NO_PERCH:nosuchid", "contain", at(277, 5));
}

void golden_stop_all(const CaseContext& context) {
  SandboxHome home = sandbox_home(context);
  runner::golden::Outcome outcome = run_or_fail(tool_command(home, context).arg("stop").arg("--all"),
                                                "failed to run kivo.sh stop --all", at(291, 10));
  check_exit_code("stop_all", outcome, at(293, 5), context);
}

}  // namespace golden
