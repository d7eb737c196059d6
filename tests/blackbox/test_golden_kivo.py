#!/usr/bin/env python3
"""Black-box tests of the golden executable and of a sample case table:
exit statuses, help, errors, listing, runs against the real tool and a fake
one, output errors, and stack exhaustion."""

import argparse
import json
import os
import re
import signal
import stat
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from blackbox_support import listed_names

# The fake tools live in the source tree, whatever root the build gives the cases.
FAKE_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden_kivo", "fake_tools")

ARGS = None
# The golden cases' names in table order, taken from the executable's own
# listing when the script starts.
NAMES = None
SUMMARY = re.compile(
    r"test result: (ok|FAILED)\. (\d+) passed; (\d+) failed; (\d+) ignored; 0 measured; (\d+) filtered out; finished in \d+\.\d\ds"
)


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("TEST_") and k not in ("KIVO_BINARY", "UNSTABLE_BOOTSTRAP", "BACKTRACE")}
    env.update(extra)
    return env


def run(program, *args, env=None, stdout=subprocess.PIPE):
    return subprocess.run([program, *args], stdout=stdout, stderr=subprocess.PIPE,
                          env=env if env is not None else clean_env(), timeout=300)


class Entry(unittest.TestCase):
    def test_help_goes_to_stdout_with_status_0(self):
        result = run(ARGS.golden, "--help", env=clean_env(TEST_THREADS="bogus"))
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(
            f"Usage: {ARGS.golden} [OPTIONS] [FILTERS...]\n\nOptions:\n".encode()))
        self.assertIn(b"Test Attributes:", result.stdout)
        self.assertEqual(result.stderr, b"")

    def test_rejected_command_line(self):
        for args, message in [
            (["--bogus"], "Unrecognized option: 'bogus'"),
            (["--test-threads=0"], "argument for --test-threads must not be 0"),
            (["--shuffle"], 'The "shuffle" flag is only accepted on the nightly compiler with -Z unstable-options'),
        ]:
            with self.subTest(args=args):
                result = run(ARGS.golden, *args)
                self.assertEqual(result.returncode, 101)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, f"error: {message}\n".encode())

    def test_junit_listing_is_the_pretty_one(self):
        result = run(ARGS.golden, "-Z", "unstable-options", "--list", "--format", "junit",
                     env=clean_env(UNSTABLE_BOOTSTRAP="1"))
        self.assertEqual(result.returncode, 0)
        expected = "".join(f"{n}: test\n" for n in NAMES) + "\n9 tests, 0 benchmarks\n"
        self.assertEqual(result.stdout.decode(), expected)

    def test_malformed_thread_count_is_fatal_without_error_prefix(self):
        result = run(ARGS.golden, env=clean_env(TEST_THREADS="bogus"))
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"TEST_THREADS is `bogus`, should be a positive integer.", result.stderr)
        self.assertNotIn(b"error: ", result.stderr)

    def test_argument_that_is_not_text_is_fatal(self):
        result = subprocess.run([ARGS.golden.encode(), b"\xff\xfe"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=clean_env(), timeout=60)
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"is not valid UTF-8 text", result.stderr)

    def test_malformed_variables_end_with_the_fatal_report_at_their_moment(self):
        # The time limits and the seed are read while the command line is
        # checked, before the log-file warning; TEST_THREADS only when a run
        # starts, after the warning and before the log file is created.
        unstable = ["-Z", "unstable-options"]
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "log.txt")
            for args, env, message, stdout in [
                (unstable + ["--report-time", "--logfile", log], dict(UNSTABLE_BOOTSTRAP="1", TEST_TIME_UNIT="2000,500"),
                 "Test execution warn time should be less or equal to the critical time", b""),
                (unstable + ["--logfile", log], dict(UNSTABLE_BOOTSTRAP="1", TEST_SHUFFLE_SEED="x"),
                 "TEST_SHUFFLE_SEED is `x`, should be a number.", b""),
                (["--logfile", log], dict(TEST_THREADS="0"),
                 "TEST_THREADS is `0`, should be a positive integer.", b"warning: `--logfile` is deprecated"),
            ]:
                with self.subTest(message=message):
                    result = run(ARGS.golden, *args, env=clean_env(**env))
                    self.assertEqual(result.returncode, 101)
                    self.assertEqual(result.stdout, stdout)
                    self.assertRegex(result.stderr.decode(),
                                     r"^\nthread '[^']*' \(\d+\) failed:\n" + re.escape(message) + r"\n")
                    self.assertFalse(os.path.exists(log))


class Listing(unittest.TestCase):
    def test_pretty_listing(self):
        result = run(ARGS.golden, "--list")
        self.assertEqual(result.returncode, 0)
        expected = "".join(f"{n}: test\n" for n in NAMES) + "\n9 tests, 0 benchmarks\n"
        self.assertEqual(result.stdout.decode(), expected)

    def test_terse_listing_and_ignored_only(self):
        result = run(ARGS.golden, "--list", "-q")
        self.assertEqual(result.stdout.decode(), "".join(f"{n}: test\n" for n in NAMES))
        result = run(ARGS.golden, "--list", "--ignored")
        self.assertEqual(result.stdout.decode(), "0 tests, 0 benchmarks\n")

    def test_listing_with_log_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "log.txt")
            result = run(ARGS.golden, "--list", "--logfile", log)
            self.assertEqual(result.returncode, 0)
            self.assertTrue(result.stdout.startswith(
                f"warning: `--logfile` is deprecated{NAMES[0]}: test\n".encode()))
            with open(log) as f:
                self.assertEqual(f.read(), "".join(f"test {n}\n" for n in NAMES))

    def test_listing_log_in_missing_directory(self):
        result = run(ARGS.golden, "--list", "--logfile", "/nonexistent-dir/sub/log.txt")
        self.assertEqual(result.returncode, 101)
        self.assertTrue(result.stderr.startswith(b"error: io error when listing tests: "), result.stderr)
        self.assertNotIn(b": test", result.stdout)


class GoldenRun(unittest.TestCase):
    def check_all_pass(self, result, ordered):
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        lines = result.stdout.decode().split("\n")
        self.assertEqual(lines[:2], ["", "running 9 tests"])
        case_lines = lines[2:11]
        expected = [f"test {n} ... ok" for n in NAMES]
        self.assertEqual(case_lines if ordered else sorted(case_lines), expected)
        self.assertEqual(lines[11], "")
        self.assertRegex(lines[12], "^" + SUMMARY.pattern + "$")
        self.assertTrue(lines[12].startswith("test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out;"))
        self.assertEqual(lines[13:], ["", ""])

    def test_parallel_run_against_the_real_tool(self):
        self.check_all_pass(run(ARGS.golden), ordered=False)

    def test_serial_run_is_in_table_order(self):
        self.check_all_pass(run(ARGS.golden, "--test-threads", "1"), ordered=True)

    def test_failing_run_through_a_fake_tool(self):
        with tempfile.TemporaryDirectory() as tmp:
            fake = os.path.join(tmp, "fake-kivo")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\necho 'said nothing useful' >&2\nexit 0\n")
            os.chmod(fake, stat.S_IRWXU)
            result = run(ARGS.golden, "golden_setup", "--exact", env=clean_env(KIVO_BINARY=fake))
        self.assertEqual(result.returncode, 101)
        out = result.stdout.decode()
        pattern = (
            r"\nrunning 1 test\ntest golden_setup \.\.\. FAILED\n\nfailures:\n\n"
            r"---- golden_setup stdout ----\n\n"
            r"thread 'golden_setup' \(\d+\) failed at tests\\golden_kivo:202:5:\n"
            r"setup stderr should contain 'READY:testid', got: said nothing useful\n\n"
            r"note: run with `BACKTRACE=1` environment variable to display a backtrace\n\n\n"
            r"failures:\n    golden_setup\n\n"
            r"test result: FAILED\. 0 passed; 1 failed; 0 ignored; 0 measured; 8 filtered out; finished in \d+\.\d\ds\n\n"
        )
        self.assertRegex(out, "^" + pattern + "$")

    def test_nul_in_a_failure_message_reaches_every_report(self):
        # The tool's stderr is "nul", a NUL byte, "after": the message keeps
        # all of it in each format, in that format's form of the NUL.
        message = "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: nul\0after\n"
        env = clean_env(KIVO_BINARY=os.path.join(FAKE_TOOLS, "nul_in_stderr.sh"), UNSTABLE_BOOTSTRAP="1")
        read_json = lambda out: [json.loads(line)["stdout"] for line in out.decode().splitlines()
                                 if '"event": "failed"' in line and '"type": "test"' in line][0]
        read_junit = lambda out: ET.fromstring(out).find(".//testcase/system-out").text
        for args, read, expected in [
            ([], lambda out: out.decode(), message),
            (["-q"], lambda out: out.decode(), message),
            (["--format", "json"], read_json, message),
            (["--format", "junit"], read_junit, message.replace("\0", "\ufffd")),
        ]:
            with self.subTest(args=args):
                result = run(ARGS.golden, "-Z", "unstable-options", *args, "--exact", "golden_stop_nonexistent",
                             env=env)
                self.assertEqual(result.returncode, 101, result.stderr)
                self.assertIn(expected, read(result.stdout))

    def test_golden_record_other_than_one_or_zero_fails_every_case(self):
        plain_help = run(ARGS.golden, "--help").stdout
        plain_listing = run(ARGS.golden, "--list").stdout
        for value in ("yes", "true", " 1", ""):
            with self.subTest(value=value):
                env = clean_env(GOLDEN_RECORD=value)
                result = run(ARGS.golden, "--format", "terse", env=env)
                self.assertEqual(result.returncode, 101)
                self.assertRegex(result.stdout.decode(), r"\ntest result: FAILED\. 0 passed; 9 failed;")
                message = f"GOLDEN_RECORD must be 1 (record) or 0 (compare), not '{value}'\n"
                self.assertEqual(result.stdout.decode().count(message), 9, result.stdout.decode())
                self.assertEqual(result.stderr, b"")
                self.assertEqual(run(ARGS.golden, "--help", env=env).stdout, plain_help)
                listing = run(ARGS.golden, "--list", env=env)
                self.assertEqual((listing.returncode, listing.stdout), (0, plain_listing))

    def test_record_mode_says_nothing_of_stale_files(self):
        # The golden cases record as they always have: a filtered run that
        # records nothing prints nothing on standard error, and GOLDEN_PRUNE
        # is not theirs to read. (The real tool agrees with its golden files,
        # so nothing is written.)
        env = clean_env(GOLDEN_RECORD="1", GOLDEN_PRUNE="maybe")
        result = run(ARGS.golden, "--exact", NAMES[0], env=env)
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)

    def test_terse_run(self):
        result = run(ARGS.golden, "-q")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout.decode(), r"^\nrunning 9 tests\n\.{9}\n" + SUMMARY.pattern + r"\n\n$")


class OutputErrors(unittest.TestCase):
    def test_stdout_to_dev_full(self):
        with open("/dev/full", "wb") as full:
            result = run(ARGS.golden, "--test-threads", "1", stdout=full)
        self.assertEqual(result.returncode, 101)
        self.assertTrue(result.stderr.startswith(b"error: io error when running tests: "), result.stderr)
        self.assertIn(b"StorageFull", result.stderr)

    def test_stdout_to_closed_pipe(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = run(ARGS.golden, "--list", stdout=write_end)
        finally:
            os.close(write_end)
        self.assertEqual(result.returncode, 101)
        self.assertTrue(result.stderr.startswith(b"error: io error when listing tests: "), result.stderr)
        self.assertIn(b"BrokenPipe", result.stderr)


class ClosedStandardStreams(unittest.TestCase):
    """A standard stream closed when the runner starts stays closed in
    effect: the log file opened later does not take its place."""

    def run_closed(self, fd, *args, env=None):
        return subprocess.run([ARGS.golden, *args], stdout=None if fd == 1 else subprocess.PIPE,
                              stderr=None if fd == 2 else subprocess.PIPE, env=env or clean_env(),
                              preexec_fn=lambda: os.close(fd), timeout=300)

    def test_closed_stdout_fails_the_run_and_listing_as_without_a_log_file(self):
        for args, what in [([], "running"), (["--list"], "listing")]:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as tmp:
                log = os.path.join(tmp, "log.txt")
                expected = f"error: io error when {what} tests: os error 9 (Other): Bad file descriptor\n".encode()
                for result in (self.run_closed(1, *args), self.run_closed(1, *args, "--logfile", log)):
                    self.assertEqual(result.returncode, 101)
                    self.assertEqual(result.stderr, expected)
                with open(log) as f:
                    self.assertEqual(f.read(), "")

    def test_closed_stderr_keeps_failure_reports_out_of_the_log(self):
        quiet = os.path.join(FAKE_TOOLS, "quiet.sh")
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "log.txt")
            result = self.run_closed(2, "--nocapture", "--logfile", log, "--exact", "golden_setup",
                                     env=clean_env(KIVO_BINARY=quiet))
            self.assertEqual(result.returncode, 101)
            self.assertIn(b"test golden_setup ... FAILED\n", result.stdout)
            with open(log) as f:
                self.assertEqual(f.read(), "failed golden_setup\n")


class SampleCases(unittest.TestCase):
    def test_failure_report_with_captured_output_and_show_output(self):
        result = run(ARGS.sample, "--test-threads", "1", "--show-output", "--exact", "fail_case", "ok_case")
        self.assertEqual(result.returncode, 101)
        pattern = (
            r"\nrunning 2 tests\ntest fail_case \.\.\. FAILED\ntest ok_case \.\.\. ok\n"
            r"\nsuccesses:\n\n---- ok_case stdout ----\nquiet success\n\n\nsuccesses:\n    ok_case\n"
            r"\nfailures:\n\n---- fail_case stdout ----\nbefore the check\n\n"
            r"thread 'fail_case' \(\d+\) failed at sample\\cases:7:9:\nthe value was 1\nnot 2\n"
            r"note: run with `BACKTRACE=1` environment variable to display a backtrace\n\n"
            r"\nfailures:\n    fail_case\n"
            r"\ntest result: FAILED\. 1 passed; 1 failed; 0 ignored; 0 measured; 8 filtered out; finished in \d+\.\d\ds\n\n"
        )
        self.assertRegex(result.stdout.decode(), "^" + pattern + "$")

    def test_bench_mode_measures_benchmarks_and_ignores_cases(self):
        tail = r"\ntest result: ok\. 0 passed; 0 failed; 1 ignored; 1 measured; 8 filtered out; finished in \d+\.\d\ds\n\n$"
        pretty = run(ARGS.sample, "--bench", "ok_case", "sum_bench")
        self.assertEqual(pretty.returncode, 0, pretty.stderr)
        self.assertRegex(pretty.stdout.decode(),
                         r"^\nrunning 2 tests\ntest ok_case \.\.\. ignored\n"
                         r"test sum_bench \.\.\. bench: +\d+ ns/iter \(\+/- \d+\)\n" + tail)
        terse = run(ARGS.sample, "--bench", "-q", "ok_case", "sum_bench")
        self.assertEqual(terse.returncode, 0, terse.stderr)
        self.assertRegex(terse.stdout.decode(), r"^\nrunning 2 tests\nib" + tail)

    def test_fail_fast_leaves_a_running_case_behind_and_ends_at_once(self):
        # The sleeping case would take a minute; the run must not wait for it.
        env = clean_env(UNSTABLE_BOOTSTRAP="1", SAMPLE_SLEEP_SECONDS="60")
        result = subprocess.run([ARGS.sample, "-Z", "unstable-options", "--fail-fast", "--test-threads", "2",
                                 "--exact", "sleep_case", "fail_case"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=30)
        self.assertEqual(result.returncode, 101, result.stderr)
        out = result.stdout.decode()
        self.assertTrue(out.startswith("\nrunning 2 tests\ntest fail_case ... FAILED\n"), out)
        self.assertNotIn("sleep_case", out)
        self.assertRegex(out, r"\ntest result: FAILED\. 0 passed; 1 failed; 0 ignored; 0 measured; 8 filtered out; "
                              r"finished in \d+\.\d\ds\n\n$")

    def test_stack_exhaustion_ends_the_process(self):
        result = run(ARGS.sample, "overflow_case")
        self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)
        self.assertIn(b"\nthread 'overflow_case' has overflowed its stack\n", result.stderr)
        self.assertNotIn(b"test result:", result.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--golden", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--misuse", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--duplicate", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--schema", required=True)
    ARGS, rest = parser.parse_known_args()
    NAMES = listed_names(ARGS.golden)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
