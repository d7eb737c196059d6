#!/usr/bin/env python3
"""Black-box tests of the test protocol of a build system's test runner, read
by executables built on the library (a table of the runner's entry and the
ready main) and ignored by the golden executable: shards whose shares are
disjoint and cover the selection, an added filter, a JUnit file beside the
console report, the shard status file, and the premature-exit file that only
a run returning its status removes."""

import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import blackbox_support as bb
from blackbox_support import clean_env, listed_names, main, program, run

# The table executable's cases, and those that run (the last is ignored).
TABLE = ["adds::negative", "adds::small", "adds::wrong", "adds_plainly", "meets::left", "meets::right",
         "waits::for_a_fix"]
RESULT = re.compile(rb"^test (\S+)(?: - should panic)? \.\.\. ", re.M)
# Cases that do not run alone or in a shard: the two "meets" rows wait for
# each other, the sample's overflow and sleep cases take long.
SKIPS = ["--skip", "meets", "--skip", "overflow", "--skip", "sleep"]
THREAD = re.compile(rb"\(\d+\)")


def reported(stdout):
    return sorted(name.decode() for name in RESULT.findall(stdout))


def shard_env(total, index, **extra):
    return clean_env(TEST_TOTAL_SHARDS=str(total), TEST_SHARD_INDEX=str(index), **extra)


class Sharding(unittest.TestCase):
    def test_shares_are_disjoint_cover_the_selection_and_count_the_rest_as_filtered_out(self):
        for which in ["table", "sample"]:
            rows = len(listed_names(program(which)))
            everything = reported(run(which, *SKIPS).stdout)
            shares = []
            for index in range(3):
                result = run(which, *SKIPS, env=shard_env(3, index))
                share = reported(result.stdout)
                self.assertTrue(share, result.stdout)
                self.assertIn(f"; {rows - len(share)} filtered out;".encode(), result.stdout)
                shares.append(share)
                # The same share from run to run, whatever the order.
                again = run(which, *SKIPS, "--shuffle-seed", "9",
                            env=shard_env(3, index))
                self.assertEqual(reported(again.stdout), share, which)
            with self.subTest(which=which, shares=shares):
                self.assertEqual(sorted(sum(shares, [])), everything)
                self.assertLessEqual(max(map(len, shares)) - min(map(len, shares)), 1)

    def test_listings_and_the_help_ignore_the_shard_variables_even_malformed(self):
        for env in [shard_env(3, 1), shard_env(3, 7)]:
            listing = run("table", "--list", "--format", "terse", env=env)
            self.assertEqual(listing.returncode, 0, listing.stderr)
            self.assertEqual([line.rsplit(": ", 1)[0] for line in listing.stdout.decode().splitlines()], TABLE)
            self.assertEqual(run("table", "--help", env=env).returncode, 0)

    def test_a_malformed_pair_ends_the_run_like_a_malformed_variable(self):
        cases = [
            (shard_env(3, 3), b"TEST_SHARD_INDEX is `3`, should be an integer below TEST_TOTAL_SHARDS (3)."),
            (shard_env(0, 0), b"TEST_TOTAL_SHARDS is `0`, should be a positive integer."),
            (clean_env(TEST_SHARD_INDEX="1"), b"TEST_SHARD_INDEX is set, but TEST_TOTAL_SHARDS is not."),
        ]
        threads = run("table", env=clean_env(TEST_THREADS="x"))
        for env, message in cases:
            with self.subTest(message=message):
                result = run("table", env=env)
                self.assertEqual(result.returncode, 101)
                self.assertEqual(result.stdout, b"")
                expected = threads.stderr.replace(b"TEST_THREADS is `x`, should be a positive integer.", message)
                self.assertEqual(THREAD.sub(b"(id)", result.stderr), THREAD.sub(b"(id)", expected))

    def test_the_shard_status_file_is_created_or_touched(self):
        with tempfile.TemporaryDirectory() as folder:
            status = os.path.join(folder, "status")
            for _ in range(2):
                result = run("table", "adds_plainly", env=shard_env(2, 0, TEST_SHARD_STATUS_FILE=status))
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertTrue(os.path.isfile(status))
            missing = run("table", env=clean_env(TEST_SHARD_STATUS_FILE=os.path.join(folder, "none", "status")))
            self.assertEqual(missing.returncode, 101)
            self.assertIn(b"error: io error when running tests: ", missing.stderr)


class Filter(unittest.TestCase):
    def test_the_added_filter_joins_the_positional_ones(self):
        only = run("table", env=clean_env(TESTBRIDGE_TEST_ONLY="meets"))
        self.assertEqual(reported(only.stdout), ["meets::left", "meets::right"])
        both = run("table", "plainly", env=clean_env(TESTBRIDGE_TEST_ONLY="meets"))
        self.assertEqual(reported(both.stdout), ["adds_plainly", "meets::left", "meets::right"])
        exact = run("table", "--exact", env=clean_env(TESTBRIDGE_TEST_ONLY="adds::small"))
        self.assertEqual(reported(exact.stdout), ["adds::small"])


class XmlOutputFile(unittest.TestCase):
    def test_the_file_holds_the_bytes_of_the_junit_report_of_the_same_run(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "test.xml")
            for args in [["--format", "junit"], ["--format", "junit", "--show-output"]]:
                with self.subTest(args=args):
                    result = run("table", *args, env=clean_env(XML_OUTPUT_FILE=path))
                    self.assertEqual(result.returncode, 101)
                    with open(path, "rb") as xml:
                        self.assertEqual(xml.read(), result.stdout)

    def test_beside_the_console_report_it_lists_the_cases_of_the_run_without_the_unstable_switch(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "test.xml")
            plain = run("table", "--test-threads", "1", "adds")
            env = clean_env(XML_OUTPUT_FILE=path)
            del env["UNSTABLE_BOOTSTRAP"]
            result = subprocess.run([program("table"), "--test-threads", "1", "adds"], stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=env, timeout=300)
            self.assertEqual(result.returncode, 101)
            def steady(stdout):
                return THREAD.sub(b"(id)", re.sub(rb"finished in \S+", b"", stdout))
            self.assertEqual(steady(result.stdout), steady(plain.stdout))
            suite = ET.parse(path).getroot().find("testsuite")
            self.assertEqual(sorted(case.get("name") for case in suite.iter("testcase")),
                             ["adds_plainly", "negative", "small", "wrong"])
            self.assertEqual(suite.get("failures"), "1")

    def test_a_file_that_cannot_be_written_is_an_output_error(self):
        result = run("table", env=clean_env(XML_OUTPUT_FILE="/dev/full"))
        self.assertEqual(result.returncode, 101)
        self.assertIn(b"error: io error when running tests: ", result.stderr)


class PrematureExitFile(unittest.TestCase):
    def test_only_a_run_that_returns_its_status_removes_it(self):
        cases = [("table", ["adds_plainly"], 0, False), ("table", [], 101, False),
                 ("misuse", ["--exact", "exits_with_status_0"], 101, True),
                 ("misuse", ["--exact", "segfaults_with_a_name_longer_than_fifteen_bytes"], None, True)]
        for which, args, status, stays in cases:
            with self.subTest(which=which, args=args), tempfile.TemporaryDirectory() as folder:
                marker = os.path.join(folder, "exited")
                result = run(which, *args, env=clean_env(TEST_PREMATURE_EXIT_FILE=marker, MISUSE_SCRATCH=folder))
                if status is not None:
                    self.assertEqual(result.returncode, status, result.stderr)
                else:
                    self.assertNotEqual(result.returncode, 0)
                self.assertEqual(os.path.exists(marker), stays)


class GoldenExecutable(unittest.TestCase):
    def test_it_reads_none_of_the_protocol(self):
        with tempfile.TemporaryDirectory() as folder:
            files = {name: os.path.join(folder, name) for name in ["xml", "status", "exited"]}
            env = shard_env(3, 7, XML_OUTPUT_FILE=files["xml"], TEST_SHARD_STATUS_FILE=files["status"],
                            TEST_PREMATURE_EXIT_FILE=files["exited"], TESTBRIDGE_TEST_ONLY="no such case")
            result = run("golden", "--exact", "no such case either", env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(b"0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out;", result.stdout)
            self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    main()
