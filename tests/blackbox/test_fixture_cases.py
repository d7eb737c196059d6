#!/usr/bin/env python3
"""Black-box tests of fixture cases and typed cases: a failure in a
fixture's set-up or tear-down says so, tear-down's failures (soft or hard)
come after the body's and never end the process, each case has a fresh
fixture; a typed case is a case per type, named after the type (or the name
given to it), listed, selected, reported in JUnit with the case as the class,
and declared at the macro's name."""

import re
import subprocess
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

import blackbox_support as bb
from blackbox_support import UNSTABLE, clean_env, json_lines, main

HERE = Path(__file__).resolve().parent
THREAD_ID = re.compile(r"' \([0-9]+\) failed at ")
TYPED = ["default_is_equal::Point", "default_is_equal::int", "default_is_equal::string",
         "default_is_equal::unsigned long", "default_is_equal::vector_2d"]


def run_cases(*args):
    """Runs the executable of fixture_cases.cpp, built beside sample_cases."""
    executable = Path(bb.ARGS.sample).with_name("fixture_cases")
    return subprocess.run([str(executable), *UNSTABLE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=clean_env(), timeout=300)


def at(text, after=""):
    """`file:line:column` of the first line of fixture_cases.cpp that holds
    `text`, the column `after` characters right of where `text` starts (a
    check's position is the opening parenthesis of its call), with the path
    as failure_of makes it."""
    for number, line in enumerate((HERE / "fixture_cases.cpp").read_text().splitlines(), start=1):
        if text in line:
            return f"POS/fixture_cases.cpp:{number}:{line.index(text) + len(after) + 1}"
    raise AssertionError(f"{text} not found")


def failure_of(name):
    """The failure report of the case `name`, run alone, with its path and
    thread number made stable."""
    result = run_cases("--exact", name)
    text = THREAD_ID.sub("' (ID) failed at ", result.stdout.decode())
    text = re.sub(r"[^ \n]*fixture_cases\.cpp", "POS/fixture_cases.cpp", text)
    match = re.search(r"---- .* stdout ----\n\n(.*?)\n(?:note: run with `BACKTRACE=1`[^\n]*\n)?\n\nfailures:", text,
                      re.S)
    return result.returncode, match.group(1) if match else text


class Fixtures(unittest.TestCase):
    def test_failures_in_set_up_and_tear_down_name_the_fixture_after_the_body(self):
        ledger = "context: in the set-up of fixture `ClosedLedger`"
        ledger_check = at('runner::check(false, "the ledger', 'runner::check')
        pool = "context: in the tear-down of fixture `LeakyPool`"
        tear_down = (f"at {at('runner::expect_eq(open_handles, 0', 'runner::expect_eq')}:\n"
                     "assertion `left == right` failed: handles left open\n  left: 2\n right: 0\n"
                     f"{pool}\n"
                     f"at {at('runner::check(open_handles == 0', 'runner::check')}:\n"
                     f"the pool was not drained\n{pool}")
        for name, expected in [
            ("set_up_check_fails", f"{ledger_check}:\nthe ledger did not open\n{ledger}"),
            ("set_up_throws", f"{at('set_up_throws', '')}:\nno disk in the drive\n"
                              "context: in the set-up of fixture `MissingDisk`"),
            ("tear_down_fails_after_body_check",
             f"{at('runner::check_eq(open_handles, 0)', 'runner::check_eq')}:\n"
             f"assertion `left == right` failed\n  left: 2\n right: 0\n{tear_down}"),
            ("tear_down_fails_after_body_throws",
             f"{at('tear_down_fails_after_body_throws')}:\nthe pool is poisoned\n{tear_down}"),
            ("tear_down_fails_alone", tear_down[len("at "):]),
            ("uses_set_up_and_tear_down",
             f"{at('runner::check(user.empty()', 'runner::check')}:\nthe session of ada was not closed\n"
             "context: in the tear-down of fixture `Session`"),
        ]:
            with self.subTest(case=name):
                status, report = failure_of(name)
                self.assertEqual(status, 101, report)
                self.assertEqual(report, f"thread '{name}' (ID) failed at {expected}")

    def test_every_case_and_row_has_a_fresh_fixture(self):
        result = run_cases("--test-threads", "1", "--exact", "counts_once_first", "counts_once_second",
                           "adds_to_a_fresh_count::small")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn(b"test result: ok. 3 passed; 0 failed;", result.stdout)

    def test_a_table_with_a_fixture_gives_the_body_its_row(self):
        status, report = failure_of("adds_to_a_fresh_count::wrong")
        self.assertEqual(status, 101)
        self.assertIn("assertion `left == right` failed\n  left: 4\n right: 5", report)


class TypedCases(unittest.TestCase):
    def test_a_case_per_type_named_after_the_type_at_the_declaration(self):
        result = run_cases("--list", "--format", "json", "default_is_equal::")
        self.assertEqual(result.returncode, 0, result.stderr)
        found = [dict(event) for event in json_lines(self, result.stdout) if dict(event).get("event") == "discovered"]
        self.assertEqual([event["name"] for event in found], TYPED)
        line, column = at("RUNNER_TYPED_CASE(default_is_equal", "RUNNER_TYPED_CASE(").split(":")[1:]
        for event in found:
            self.assertEqual((event["start_line"], event["start_col"], event["end_col"]),
                             (int(line), int(column), int(column) + len("default_is_equal")))
        line, column = at("pushes_one_item", "").split(":")[1:]
        result = run_cases("--list", "--format", "json", "--exact", "pushes_one_item::int")
        (event,) = [dict(e) for e in json_lines(self, result.stdout) if dict(e).get("event") == "discovered"]
        self.assertEqual((event["start_line"], event["start_col"]), (int(line), int(column)))

    def test_types_are_selected_run_and_failed_one_by_one(self):
        result = run_cases("--test-threads", "1", "--exact", "default_is_equal::unsigned long", "grows_from_zero::int",
                           "pushes_one_item::string")
        self.assertEqual(result.returncode, 101, result.stderr)
        out = THREAD_ID.sub("' (ID) failed at ", result.stdout.decode())
        for name, outcome in [("default_is_equal::unsigned long", "ok"), ("grows_from_zero::int", "FAILED"),
                              ("pushes_one_item::string", "ok")]:
            self.assertIn(f"test {name} ... {outcome}\n", out)
        self.assertRegex(out, r"thread 'grows_from_zero::int' \(ID\) failed at \S*fixture_cases\.cpp:\d+:\d+:\n"
                              r"the value did not stay at its default\n")

    def test_junit_shows_the_case_as_class_and_the_type_as_name(self):
        result = run_cases("--format", "junit", "--test-threads", "1", "default_is_equal::", "grows_from_zero::")
        self.assertEqual(result.returncode, 101, result.stderr)
        cases = ET.fromstring(result.stdout.decode().split("?>", 1)[1]).iter("testcase")
        found = {(case.get("classname"), case.get("name")): case.find("failure") is not None for case in cases}
        self.assertEqual(found, {**{("default_is_equal", name.split("::", 1)[1]): False for name in TYPED},
                                 ("grows_from_zero", "int"): True, ("grows_from_zero", "string"): True})


if __name__ == "__main__":
    main()
