#!/usr/bin/env python3
"""Black-box tests of cases that misuse the library: a case that ends the
process fails the run with its name and leaves nothing behind; a check that
fails on a thread its case started ends the run saying so; a case that
dies by a fault of its own or aborts is named with the signal before the
process ends."""

import os
import re
import signal
import tempfile
import time
import unittest
from pathlib import Path

from blackbox_support import clean_env, main, run

ERROR = b"error: a case ended the process while the run was in progress: "


def process_state(pid):
    """The state letter of a process, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def wait_until_ended(pid, limit=60):
    """Whether `pid` is gone or a zombie within `limit` seconds."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if process_state(pid) in (None, b"Z", b"X"):
            return True
        time.sleep(0.05)
    return False


class CaseEndsTheProcess(unittest.TestCase):
    def test_exit_fails_the_run_after_showing_output_and_cleaning_up(self):
        for case in ["exits_with_status_0", "quick_exits_with_status_0"]:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as scratch:
                result = run("misuse", "--test-threads", "1", "--exact", "behaves", case,
                             env=clean_env(MISUSE_SCRATCH=scratch))
                head, _, captured = result.stdout.partition(f"test {case} ... ".encode())
                with open(os.path.join(scratch, case + ".tool")) as pid_file:
                    tool = int(pid_file.read())
                try:
                    self.assertEqual(result.returncode, 101, result.stderr)
                    self.assertIn(b"test behaves ... ok\n", head)
                    # The captured output closes the report: no summary follows.
                    self.assertEqual(captured, f"tool {tool}\n".encode())
                    self.assertEqual(result.stderr, ERROR + case.encode() + b"\n")
                    self.assertFalse(os.path.exists(os.path.join(scratch, case)), "the home is left behind")
                    self.assertTrue(wait_until_ended(tool), "the tool is still running")
                finally:
                    if process_state(tool) not in (None, b"Z", b"X"):
                        os.killpg(tool, signal.SIGKILL)

    def test_every_running_case_is_named_once_in_selection_order(self):
        # A case that exits while another runs, and two that exit at once.
        for cases in [("exits_while_a_neighbour_runs", "runs_while_a_neighbour_exits"),
                      ("exits_together_first", "exits_together_second")]:
            with self.subTest(cases=cases):
                result = run("misuse", "--test-threads", "2", "--exact", *cases)
                self.assertEqual(result.returncode, 101, result.stderr)
                self.assertEqual(result.stderr, ERROR + ", ".join(cases).encode() + b"\n")
                self.assertNotIn(b"test result:", result.stdout)

    def test_a_child_that_a_case_forked_exits_as_it_likes(self):
        # The leak checker would end the child, a copy of a process with
        # threads at work, with a status of its own.
        asan_options = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        result = run("misuse", "--test-threads", "1", "--exact", "forks_a_child_that_exits", "behaves",
                     env=clean_env(ASAN_OPTIONS=asan_options))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(b"test result: ok. 2 passed;", result.stdout)
        self.assertEqual(result.stderr, b"")


class CheckOutsideItsCase(unittest.TestCase):
    def test_check_failing_on_a_thread_the_case_started_ends_the_run_saying_where_and_cleans_up(self):
        case = "checks_on_a_thread_it_started"
        source = Path(__file__).resolve().parent / "misuse_cases.cpp"
        call = 'runner::check(1 + 1 == 3, "the worker\'s sum is wrong")'
        line, column = next((number, text.index(call) + len("runner::check") + 1)
                            for number, text in enumerate(source.read_text().splitlines(), start=1) if call in text)
        report = re.compile(
            r"\nthread 'checks_on_a_thr' \(\d+\) failed at \S*tests/blackbox/misuse_cases\.cpp:"
            f"{line}:{column}:\n"
            "a check failed outside its case's thread: the worker's sum is wrong\n"
            f"note: the thread was started by the case '{case}'\n"
            "note: a check must run on its case's own thread: join the thread there and check what it hands back\n"
            "note: run with `BACKTRACE=1` environment variable to display a backtrace\n")
        # With capture on and off: the case's own thread would catch the
        # failure either way, the thread it started cannot.
        for capture in [[], ["--nocapture"]]:
            with self.subTest(capture=capture), tempfile.TemporaryDirectory() as scratch:
                result = run("misuse", *capture, "--test-threads", "1", "--exact", "behaves", case,
                             env=clean_env(MISUSE_SCRATCH=scratch))
                with open(os.path.join(scratch, case + ".tool")) as pid_file:
                    tool = int(pid_file.read())
                try:
                    self.assertEqual(result.returncode, 101, result.stderr)
                    self.assertTrue(report.fullmatch(result.stderr.decode()), result.stderr)
                    self.assertNotIn(b"test result:", result.stdout)
                    self.assertFalse(os.path.exists(os.path.join(scratch, case)), "the home is left behind")
                    self.assertTrue(wait_until_ended(tool), "the tool is still running")
                finally:
                    if process_state(tool) not in (None, b"Z", b"X"):
                        os.killpg(tool, signal.SIGKILL)


    def test_check_on_a_thread_the_case_started_ends_the_run_whatever_catches_it(self):
        case = "checks_on_a_thread_that_catches_everything"
        result = run("misuse", "--test-threads", "1", "--exact", case)
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn(b"a check failed outside its case's thread: assertion `left == right` failed: the worker's sum\n"
                      b"  left: 2\n right: 3\n"
                      b"note: the thread was started by the case '" + case.encode() + b"'\n", result.stderr)
        self.assertNotIn(b"test result:", result.stdout)


class CheckOutsideAnyCase(unittest.TestCase):
    def test_check_in_a_static_destructor_ends_a_passing_run_with_one_line_naming_it(self):
        source = Path(__file__).resolve().parent / "misuse_cases.cpp"
        for kind, function, message in [
            ("soft", "runner::expect", "torn down too early"),
            ("hard", "runner::check_eq",
             'assertion `left == right` failed: the log at exit\n  left: "closed"\n right: "open"'),
            ("skip", "runner::skip", "skipped: no log at exit"),
        ]:
            with self.subTest(kind=kind):
                line, column = next((number, text.index(function + "(") + len(function) + 1)
                                    for number, text in enumerate(source.read_text().splitlines(), start=1)
                                    if f'kind, "{kind}") == 0) {function}(' in text)
                result = run("misuse", "--exact", "behaves", env=clean_env(MISUSE_CHECK_AT_EXIT=kind))
                self.assertEqual(result.returncode, 101, result.stderr)
                self.assertIn(b"test result: ok. 1 passed;", result.stdout)
                self.assertRegex(result.stderr.decode(),
                                 r"\Aa check failed outside any case at \S*tests/blackbox/misuse_cases\.cpp:"
                                 f"{line}:{column}: {re.escape(message)}\n\\Z")


class CaseDiesByAFault(unittest.TestCase):
    def test_case_is_named_with_its_signal_after_its_output(self):
        sanitizer = os.environ.get("GOLDEN_SANITIZE", "")
        for case, number, name in [
            ("segfaults_with_a_name_longer_than_fifteen_bytes", signal.SIGSEGV, b"SIGSEGV"),
            ("raises_sigbus", signal.SIGBUS, b"SIGBUS"),
            ("raises_sigfpe", signal.SIGFPE, b"SIGFPE"),
            ("raises_sigill", signal.SIGILL, b"SIGILL"),
        ]:
            with self.subTest(case=case):
                if number != signal.SIGILL and ("address" in sanitizer or "thread" in sanitizer):
                    self.skipTest("the sanitizer's own handler takes SIGSEGV, SIGBUS and SIGFPE "
                                  "and reports them itself")
                result = run("misuse", "--test-threads", "1", "--exact", case, "behaves")
                self.assertEqual(result.returncode, -number, result.stderr)
                self.assertTrue(result.stdout.endswith(f"test {case} ... before the fault\n".encode()), result.stdout)
                self.assertEqual(result.stderr, b"thread '" + case.encode() + b"' received signal " + name + b"\n")

    def test_abort_is_named_after_the_output_and_the_assertion_text(self):
        assertion = rb"[^\n]*misuse_cases\.cpp:\d+: [^\n]*Assertion `1 \+ 1 == 3' failed\.\n"
        for case, shown in [("aborts", b""), ("fails_an_assertion", assertion)]:
            line = b"thread '" + case.encode() + b"' received signal SIGABRT\n"
            with self.subTest(case=case):
                # With capture on, the assertion's text is in the case's output.
                result = run("misuse", "--test-threads", "1", "--exact", case, "behaves")
                self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)
                head = re.escape(f"test {case} ... before the fault\n".encode())
                self.assertTrue(re.search(head + shown + rb"\Z", result.stdout), result.stdout)
                self.assertEqual(result.stderr, line)
            with self.subTest(case=case, capture="off"):
                result = run("misuse", "--nocapture", "--test-threads", "1", "--exact", case, "behaves")
                self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)
                # What the case printed to standard output may still wait in
                # a stdio buffer, which nothing can flush once it aborts.
                self.assertIn(f"test {case} ... ".encode(), result.stdout)
                self.assertTrue(re.fullmatch(shown + re.escape(line), result.stderr), result.stderr)

    def test_terminate_keeps_its_own_report_alone(self):
        for capture in [[], ["--nocapture"]]:
            with self.subTest(capture=capture):
                result = run("misuse", *capture, "--test-threads", "1", "--exact", "terminates", "behaves")
                self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)
                self.assertIn(b"test terminates ... " + (b"" if capture else b"before the end\n"), result.stdout)
                self.assertEqual(result.stderr, b"terminate called after throwing an instance of 'std::runtime_error'\n"
                                                b"  what():  escaped a function that must not throw\n")


if __name__ == "__main__":
    main()
