#!/usr/bin/env python3
"""Black-box tests of table cases (a case per row, named <case>::<row>):
listed with the declaration's position, selected by filters like any case,
run with their own values, in parallel, reported in JUnit with the case as
the class and the row as the name; and of names declared twice, which leave
the help working and refuse a listing or a run, naming where and by which
translation units they were declared."""

import json
import re
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

import blackbox_support as bb
from blackbox_support import json_lines, listed_names, main, run

HERE = Path(__file__).resolve().parent
ROWS = ["adds::negative", "adds::small", "adds::wrong"]


def line_of(source, text):
    """The 1-based line of `source` (in this folder) that holds `text`, and
    the column where `text` starts."""
    for number, line in enumerate((HERE / source).read_text().splitlines(), start=1):
        if text in line:
            return number, line.index(text) + 1
    raise AssertionError(f"{text} not found in {source}")


def terse_names(*args):
    result = run("table", "--list", "--format", "terse", *args)
    assert result.returncode == 0, result.stderr
    return [line.rsplit(": ", 1)[0] for line in result.stdout.decode().splitlines()]


class Listing(unittest.TestCase):
    def test_rows_are_cases_in_name_order_each_at_the_declaration(self):
        self.assertEqual(listed_names(bb.ARGS.table), [*ROWS, "adds_plainly", "meets::left", "meets::right",
                                                    "waits::for_a_fix"])
        result = run("table", "--list", "--format", "json", "--exact", *ROWS)
        self.assertEqual(result.returncode, 0, result.stderr)
        line, column = line_of("table_cases.cpp", "RUNNER_TABLE_CASE(adds,")
        start = column + len("RUNNER_TABLE_CASE(")
        discovered = [dict(event) for event in json_lines(self, result.stdout) if dict(event).get("event") == "discovered"]
        self.assertEqual([event["name"] for event in discovered], ROWS)
        for event in discovered:
            with self.subTest(row=event["name"]):
                self.assertTrue(event["source_path"].endswith("tests/blackbox/table_cases.cpp"), event)
                self.assertEqual((event["start_line"], event["start_col"], event["end_line"], event["end_col"]),
                                 (line, start, line, start + len("adds")))

    def test_attributes_apply_to_every_row(self):
        self.assertEqual(terse_names("--ignored"), ["waits::for_a_fix"])
        result = run("table", "--exact", "waits::for_a_fix")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"test waits::for_a_fix ... ignored, not yet\n", result.stdout)


class Selection(unittest.TestCase):
    def test_filters_match_the_full_row_names(self):
        for args, expected in [
            (["adds"], [*ROWS, "adds_plainly"]),
            (["adds::"], ROWS),
            (["::small"], ["adds::small"]),
            (["--exact", "adds::small"], ["adds::small"]),
            (["--exact", "adds"], []),
            (["--skip", "adds::", "adds"], ["adds_plainly"]),
        ]:
            with self.subTest(args=args):
                self.assertEqual(terse_names(*args), expected)


class Running(unittest.TestCase):
    def test_each_row_runs_the_body_with_its_own_values(self):
        result = run("table", "--test-threads", "1", "adds::")
        self.assertEqual(result.returncode, 101, result.stderr)
        for row, outcome in [("negative", "ok"), ("small", "ok"), ("wrong", "FAILED")]:
            self.assertIn(f"test adds::{row} ... {outcome}\n".encode(), result.stdout)
        line, _ = line_of("table_cases.cpp", "runner::check(row.a + row.b == row.total,")
        self.assertRegex(result.stdout.decode(),
                         r"---- adds::wrong stdout ----\n2 \+ 2\n\nthread 'adds::wrong' \(\d+\) failed at "
                         rf"\S*tests/blackbox/table_cases\.cpp:{line}:\d+:\n2 \+ 2 is not 5\n")
        self.assertIn(b"test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 4 filtered out;",
                      result.stdout)

    def test_rows_run_alongside_each_other(self):
        # Each row waits until the other one has started.
        result = run("table", "--test-threads", "2", "meets::")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(b"test result: ok. 2 passed; 0 failed;", result.stdout)

    def test_junit_shows_the_case_as_class_and_the_row_as_name(self):
        result = run("table", "--format", "junit", "--test-threads", "1", "--exact", "adds::small", "adds::wrong",
                     "adds_plainly")
        self.assertEqual(result.returncode, 101, result.stderr)
        cases = ET.fromstring(result.stdout.decode().split("?>", 1)[1]).iter("testcase")
        found = {(case.get("classname"), case.get("name")): case for case in cases}
        self.assertEqual(sorted(found), [("adds", "small"), ("adds", "wrong"), ("root", "adds_plainly")])
        self.assertIsNone(found[("adds", "small")].find("failure"))
        wrong = found[("adds", "wrong")]
        self.assertEqual(wrong.find("failure").get("type"), "assert")
        self.assertIn("failed at", wrong.find("system-out").text)
        self.assertIn("\n2 + 2 is not 5\n", wrong.find("system-out").text)


class RepeatedNames(unittest.TestCase):
    def expected_error(self):
        path = r"\S*tests/blackbox/duplicate_names/"
        table_line, table_column = line_of("duplicate_names/first_unit.cpp", "RUNNER_TABLE_CASE(counts,")
        case_line, case_column = line_of("duplicate_names/declares_a_case.hpp", "RUNNER_CASE(declared_in_a_header")
        table_at = f"{path}first_unit\\.cpp:{table_line}:{table_column + len('RUNNER_TABLE_CASE(')}"
        case_at = f"{path}declares_a_case\\.hpp:{case_line}:{case_column + len('RUNNER_CASE(')}"
        typed_line, typed_column = line_of("duplicate_names/second_unit.cpp", "RUNNER_TYPED_CASE(sizes,")
        typed_at = f"{path}second_unit\\.cpp:{typed_line}:{typed_column + len('RUNNER_TYPED_CASE(')}"
        return re.compile(
            f"error: the case name 'counts::one' is declared twice, at {table_at} and at {table_at}\n"
            f"  both by the translation unit {path}first_unit\\.cpp\n"
            "  to resolve it, give every row of the table, or every type of the typed case, a name of its own\n"
            f"the case name 'declared_in_a_header' is declared twice, at {case_at} and at {case_at}\n"
            f"  by the translation units {path}first_unit\\.cpp and {path}second_unit\\.cpp, in that order\n"
            "  to resolve it, rename one of them, or declare the case in one source file only \\(a case declared "
            "in a header is declared again by every source file that includes it\\)\n"
            f"the case name 'sizes::long' is declared twice, at {typed_at} and at {typed_at}\n"
            f"  both by the translation unit {path}second_unit\\.cpp\n"
            "  to resolve it, give every row of the table, or every type of the typed case, a name of its own\n")

    def test_help_still_shows(self):
        result = run("duplicate", "--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Usage:", result.stdout)
        self.assertEqual(result.stderr, b"")

    def test_listing_and_running_are_refused_naming_places_and_units(self):
        for args in [["--list"], ["--list", "--format", "terse"], [], ["--exact", "declared_once"]]:
            with self.subTest(args=args):
                result = run("duplicate", *args)
                self.assertEqual(result.returncode, 101, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(self.expected_error().fullmatch(result.stderr.decode()), result.stderr)

    def test_a_rejected_command_line_is_rejected_first(self):
        result = run("duplicate", "--bogus")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (101, b"", b"error: Unrecognized option: 'bogus'\n"))


if __name__ == "__main__":
    main()
