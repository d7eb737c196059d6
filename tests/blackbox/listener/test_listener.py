#!/usr/bin/env python3
"""Black-box tests of a user's listener beside the built-in reports: two
executables (one on the ready main, one on its own main and table) whose
listener, registered with RUNNER_LISTENER, writes a TAP-like log of the run. The log holds every event with the case views, in the order
the console shows the results, all on the runner's thread; a listener that
throws ends the run with the output error status, whatever the cases did; a
listing makes no listener."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None

SERIAL_LOG = """TAP version 13
1..4
# start also_passes
ok 1 - also_passes
# start fails
not ok 2 - fails
#   failure: 1 + 1 is not 3
#   output: about to fail
# start passes
ok 3 - passes
#   output: hello
# start waits
ok 4 - waits # SKIP not yet
# passed 2, failed 1, ignored 1, filtered out 0
"""

THROWN = "error: io error when running tests: ListenerFailed: listener_test::TapLog: the log is closed\n"


def run(*args, executable=None, **env):
    """Runs the executable (the one on the ready main unless told) with
    `args` and `env` added to an environment without the variables that
    change a run."""
    clean = {k: v for k, v in os.environ.items()
             if not k.startswith(("LISTENER_", "TEST_", "XML_OUTPUT_FILE", "UNSTABLE_", "GOLDEN_"))}
    clean.update(env)
    return subprocess.run([executable or ARGS.listener, *args], env=clean, capture_output=True, timeout=120)


class Log(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.log = Path(self.folder.name) / "run.tap"

    def tearDown(self):
        self.folder.cleanup()

    def test_a_serial_run_gives_every_event_with_its_case_view(self):
        result = run("--test-threads", "1", LISTENER_LOG=str(self.log))
        # The failing case fails the run; the listener changes nothing of it.
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertEqual(self.log.read_text(), SERIAL_LOG)
        self.assertIn(b"test fails ... FAILED\n", result.stdout)
        self.assertIn(b"2 passed; 1 failed; 1 ignored", result.stdout)

    def test_a_timed_run_gives_the_durations_of_the_cases_that_ran(self):
        result = run("-Z", "unstable-options", "--report-time", "--test-threads", "1", "passes",
                     LISTENER_LOG=str(self.log), UNSTABLE_BOOTSTRAP="1")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(re.findall(r"^ok \d+ - \S+.*$", self.log.read_text(), re.M),
                         ["ok 1 - also_passes (timed)", "ok 2 - passes (timed)"])

    def test_a_parallel_run_gives_the_case_ends_in_the_consoles_order_on_the_runners_thread(self):
        result = run("--test-threads", "4", LISTENER_LOG=str(self.log))
        self.assertEqual(result.returncode, 101, result.stderr)
        log = self.log.read_text()
        self.assertNotIn("another thread", log)
        ended = re.findall(r"^(?:not )?ok \d+ - (\S+)", log, re.M)
        shown = re.findall(r"^test (\S+) \.\.\. ", result.stdout.decode(), re.M)
        self.assertEqual(sorted(ended), ["also_passes", "fails", "passes", "waits"])
        self.assertEqual(ended, shown)

    def test_a_main_of_ones_own_that_runs_its_table_has_the_listener_too(self):
        result = run("--test-threads", "1", executable=ARGS.table, LISTENER_LOG=str(self.log))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.log.read_text(), "TAP version 13\n1..1\n# start adds\nok 1 - adds\n"
                                               "# passed 1, failed 0, ignored 0, filtered out 0\n")

    def test_a_listing_makes_no_listener(self):
        result = run("--list", LISTENER_LOG=str(self.log), LISTENER_THROW="run_start")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(self.log.exists())


class Throwing(unittest.TestCase):
    def test_what_a_listener_throws_ends_a_passing_run_with_the_output_error_status(self):
        passing = run("--test-threads", "1", "passes")
        self.assertEqual(passing.returncode, 0, passing.stderr)
        for event in ("run_start", "case_start", "case_end", "run_end"):
            with self.subTest(event=event):
                result = run("--test-threads", "1", "passes", LISTENER_THROW=event)
                self.assertEqual(result.returncode, 101)
                self.assertEqual(result.stderr.decode(), THROWN)

    def test_a_listener_that_cannot_be_made_ends_the_run_before_any_case(self):
        result = run("--test-threads", "1", LISTENER_LOG="/nonexistent/folder/run.tap")
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stderr.decode(), "error: io error when running tests: ListenerFailed: "
                                                 "a listener's factory: cannot create /nonexistent/folder/run.tap\n")
        self.assertNotIn(b"test ", result.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--listener", required=True)
    parser.add_argument("--table", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
