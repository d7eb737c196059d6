#!/usr/bin/env python3
"""Black-box tests of cases that skip themselves at run time and of context
notes: a run-time skip is reported in every format exactly as a declared
ignored case with the same message is (no time, its output dropped, nothing
in JUnit but the skipped count), soft failures before it still fail the
case, and the notes in scope end the messages of the failures raised there."""

import re
import subprocess
import unittest
from pathlib import Path

import blackbox_support as bb
from blackbox_support import UNSTABLE, clean_env, main

FINISHED = re.compile(rb"finished in [0-9.]+s|\"exec_time\": [0-9.e-]+|time=\"[0-9.]+\"")
THREAD_ID = re.compile(rb"' \([0-9]+\) failed at ")


def run_cases(*args, env=None):
    """Runs the executable of skip_note_cases.cpp, built beside sample_cases."""
    executable = Path(bb.ARGS.sample).with_name("skip_note_cases")
    return subprocess.run([str(executable), *UNSTABLE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env if env is not None else clean_env(), timeout=300)


class RunTimeSkip(unittest.TestCase):
    def report(self, name, *args, env=None):
        result = run_cases("--exact", name, "--test-threads", "1", *args, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return FINISHED.sub(b"TIME", result.stdout).replace(name.encode(), b"NAME")

    def test_pretty_report_is_that_of_an_ignored_case_with_its_reason(self):
        result = run_cases("--exact", "run_time_skip", "--show-output", "--report-time")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(FINISHED.sub(b"TIME", result.stdout),
                         b"\nrunning 1 test\ntest run_time_skip ... ignored, no sensor here\n\n"
                         b"successes:\n\nsuccesses:\n\n"
                         b"test result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 4 filtered out; TIME\n\n")

    def test_every_report_is_the_declared_ignored_case_s(self):
        forms = [
            ("pretty", "--show-output", "--report-time"),
            ("terse", "--show-output"),
            ("json", "--show-output", "--report-time"),
            ("junit", "--report-time"),
        ]
        for name in ("run_time_skip", "run_time_skip_caught"):
            for form in forms:
                with self.subTest(case=name, format=form[0]):
                    self.assertEqual(self.report(name, "--format", *form),
                                     self.report("declared_ignore", "--format", *form))

    def test_log_line_is_the_declared_ignored_case_s(self):
        lines = {}
        for name in ("run_time_skip", "declared_ignore"):
            log = Path(__import__("tempfile").mkdtemp()) / "run.log"
            self.report(name, "--logfile", str(log))
            lines[name] = log.read_text()
        self.assertEqual(lines["run_time_skip"], "ignored: no sensor here run_time_skip\n")
        self.assertEqual(lines["declared_ignore"], "ignored: no sensor here declared_ignore\n")

    def test_soft_failure_before_the_skip_fails_the_case(self):
        result = run_cases("--exact", "soft_failure_then_skip", "--format", "json")
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn(b'{ "type": "test", "name": "soft_failure_then_skip", "event": "failed", "stdout": "\\nthread',
                      result.stdout)
        self.assertIn(b"failed: before the skip\\n  left: 2\\n right: 3\\n", result.stdout)


class ContextNotes(unittest.TestCase):
    def test_notes_end_each_failure_raised_in_their_scope_innermost_last(self):
        result = run_cases("--exact", "notes_in_a_loop")
        self.assertEqual(result.returncode, 101, result.stderr)
        text = re.sub(rb"[^ \n]*skip_note_cases\.cpp:[0-9]+:[0-9]+", b"POS", THREAD_ID.sub(b"' (ID) failed at ", result.stdout))
        start = text.index(b"---- notes_in_a_loop stdout ----")
        self.assertEqual(text[start:text.index(b"\nnote: run with")],
                         b"---- notes_in_a_loop stdout ----\n\n"
                         b"thread 'notes_in_a_loop' (ID) failed at POS:\n"
                         b"assertion `left == right` failed\n  left: 5\n right: 4\n"
                         b"context: table squares\ncontext: row 2\n"
                         b"at POS:\n"
                         b"assertion `left == right` failed: the last square\n  left: 9\n right: 10\n"
                         b"context: table squares")


if __name__ == "__main__":
    main()
