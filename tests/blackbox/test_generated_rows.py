#!/usr/bin/env python3
"""Black-box tests of generated cases (a case per row that code makes, named
<case>::<row> from the row's values unless given a name): names safe for the
listing, filters, JUnit and CTest, unique and the same from run to run; rows
that run with their values and know their name; a generator that throws or
makes nothing, reported as a failing case; and golden files named after the
running row, recorded and compared."""

import json
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

import blackbox_support as bb
from blackbox_support import clean_env, main

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent

ADDS = ["adds::1,10", "adds::1,20", "adds::2,10", "adds::2,20", "adds::3,10", "adds::3,20"]
GREETS = ['greets::"say \\"hi\\""', 'greets::"std:cout"', 'greets::"tab\\there"', 'greets::"two words"',
          'greets::"two words"#2']
NAMES = [*ADDS, *GREETS, "nothing", "reads::small", "reads::unnamed.txt\\n2", 'records::"../up"',
         'records::"a:b"', "unreadable", "waits::1", "waits::2"]


def executable():
    """The executable of generated_cases.cpp, built beside table_cases."""
    return Path(bb.ARGS.table).with_name("generated_cases")


def run(*args, **env):
    return subprocess.run([str(executable()), *bb.UNSTABLE, *args], capture_output=True, env=clean_env(**env),
                          timeout=300)


def terse_names(*args):
    result = run("--list", "--format", "terse", *args)
    assert result.returncode == 0, result.stderr
    return [line.rsplit(": ", 1)[0] for line in result.stdout.decode().splitlines()]


def line_of(text):
    """The 1-based line of generated_cases.cpp that holds `text`, and the
    column where it starts."""
    for number, line in enumerate((HERE / "generated_cases.cpp").read_text().splitlines(), start=1):
        if text in line:
            return number, line.index(text) + 1
    raise AssertionError(f"{text} not found")


class Names(unittest.TestCase):
    def test_rows_are_named_from_their_values_safely_uniquely_and_alike_in_every_run(self):
        first = terse_names()
        self.assertEqual(first, NAMES)
        self.assertEqual(terse_names(), first)
        self.assertEqual(terse_names("--ignored"), ["waits::1", "waits::2"])

    def test_filters_select_rows_by_their_names(self):
        for args, expected in [
            (["adds::3"], ["adds::3,10", "adds::3,20"]),
            ([',20'], ["adds::1,20", "adds::2,20", "adds::3,20"]),
            (['"two words"'], ['greets::"two words"', 'greets::"two words"#2']),
            (["--exact", 'greets::"two words"#2'], ['greets::"two words"#2']),
            (["--exact", "reads::unnamed.txt\\n2"], ["reads::unnamed.txt\\n2"]),
        ]:
            with self.subTest(args=args):
                self.assertEqual(terse_names(*args), expected)

    def test_junit_splits_class_and_name_at_the_generated_case(self):
        result = run("--format", "junit", "--exact", 'greets::"std:cout"', "reads::unnamed.txt\\n2")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        cases = ET.fromstring(result.stdout.decode().split("?>", 1)[1]).iter("testcase")
        self.assertEqual(sorted((case.get("classname"), case.get("name")) for case in cases),
                         [("greets", '"std:cout"'), ("reads", "unnamed.txt\\n2")])

    def test_ctest_discovery_runs_each_row_by_its_own_name(self):
        cmake, ctest = shutil.which("cmake"), shutil.which("ctest")
        if not cmake or not ctest:
            self.skipTest("cmake and ctest are needed")
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            (folder / "settings.cmake").write_text(
                "set(TARGET generated_cases)\nset(TEST_PREFIX [==[gen.]==])\n"
                f"set(WORKING_DIRECTORY [==[{folder}]==])\nset(DISCOVERY_TIMEOUT 60)\nset(DISCOVERY_ENVIRONMENT)\n"
                "set(EXTRA_ARGS_TEXT [===[]===])\nset(PROPERTIES_TEXT [===[]===])\n")
            listed = subprocess.run([cmake, f"-DEXECUTABLE={executable()}", f"-DSETTINGS_FILE={folder}/settings.cmake",
                                     f"-DTESTS_FILE={folder}/tests.cmake", "-P",
                                     str(ROOT / "cmake" / "RunnerDiscoverCasesList.cmake")],
                                    capture_output=True, text=True, timeout=300)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            (folder / "CTestTestfile.cmake").write_text(f"include([==[{folder}/tests.cmake]==])\n")
            shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=folder, capture_output=True, text=True,
                                   timeout=300)
            self.assertEqual(shown.returncode, 0, shown.stderr)
            tests = json.loads(shown.stdout)["tests"]
            self.assertEqual([test["name"] for test in tests], [f"gen.{name}" for name in NAMES])
            for test in tests:
                self.assertEqual(test["command"][-3:], ["--exact", "--", test["name"][len("gen."):]])
            # The rows whose names hold quotes, a backslash and a '#' run as themselves.
            ran = subprocess.run([ctest, "-R", "greets"], cwd=folder, capture_output=True, text=True, timeout=300)
            self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
            self.assertIn("100% tests passed, 0 tests failed out of 5", ran.stdout)


class Running(unittest.TestCase):
    def test_each_row_runs_with_its_values_and_knows_its_name(self):
        result = run("--test-threads", "1", "adds::")
        self.assertEqual(result.returncode, 101, result.stderr)
        out = result.stdout.decode()
        for name in ADDS:
            self.assertIn(f"test {name} ... {'FAILED' if name == 'adds::3,20' else 'ok'}\n", out)
        self.assertIn("---- adds::3,20 stdout ----\nrow 3,20 of adds::3,20\n", out)
        line, _ = line_of("runner::check_ne(a + b, 23")
        self.assertRegex(out, r"thread 'adds::3,20' \(\d+\) failed at \S*tests/blackbox/generated_cases\.cpp:"
                              rf"{line}:\d+:\nassertion `left != right` failed: the sum reached 23\n  left: 23\n"
                              r" right: 23\n")
        self.assertIn("test result: FAILED. 5 passed; 1 failed; 0 ignored;", out)

    def test_a_generator_that_throws_or_makes_nothing_is_a_failing_case_the_others_still_run(self):
        result = run("--test-threads", "1", "--exact", "unreadable", "nothing", "reads::small")
        self.assertEqual(result.returncode, 101, result.stderr)
        out = result.stdout.decode()
        for name, text in [("unreadable", "the rows of unreadable could not be generated: making them threw "
                                          "std::runtime_error: samples.txt cannot be read"),
                           ("nothing", "nothing generated no rows: a generated case runs its body once per row")]:
            line, column = line_of(f"RUNNER_GENERATED_CASE({name},")
            self.assertRegex(out, rf"thread '{name}' \(\d+\) failed at \S*tests/blackbox/generated_cases\.cpp:"
                                  rf"{line}:{column}:\n{re.escape(text)}\n")
        self.assertIn("test reads::small ... ok\n", out)
        self.assertIn("test result: FAILED. 1 passed; 2 failed;", out)


class GoldenFiles(unittest.TestCase):
    def test_rows_record_and_compare_golden_files_named_after_them(self):
        with tempfile.TemporaryDirectory() as folder:
            store = Path(folder) / "store"
            recorded = run("records::", GOLDEN_RECORD="1", GENERATED_STORE=str(store))
            self.assertEqual(recorded.returncode, 0, recorded.stdout + recorded.stderr)
            files = sorted(str(path.relative_to(folder)) for path in Path(folder).rglob("*") if path.is_file())
            self.assertEqual(files, ['store/records/"..%2Fup".golden', 'store/records/"a:b".golden'])
            self.assertEqual((store / "records" / '"a:b".golden').read_text(), "a::b\n")

            compared = run("records::", GENERATED_STORE=str(store))
            self.assertEqual(compared.returncode, 0, compared.stdout + compared.stderr)
            (store / "records" / '"..%2Fup".golden').write_text("changed\n")
            changed = run("records::", GENERATED_STORE=str(store))
            self.assertEqual(changed.returncode, 101, changed.stderr)
            self.assertIn(f'golden file {store}/records/"..%2Fup".golden differs from the value'.encode(),
                          changed.stdout)


if __name__ == "__main__":
    main()
