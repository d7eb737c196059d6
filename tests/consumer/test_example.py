#!/usr/bin/env python3
"""Black-box tests of the worked example (examples/consumer) built against the
runner: what a consumer's include root holds, the cases CTest discovered
against the executable's own listing (those of a case library and of a
shared library among them), a failing case failing its CTest test alone, the
exact position and message of a failed check, captured output, the JUnit
report against the schema CI servers use, the one error below C++20, and
for the installed package its pkg-config files."""

import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import sys
import unittest
from pathlib import Path

ARGS = None
# The cases of the three source files, in the order a table keeps (by name);
# the rows of the table case "adds" are cases of their own.
NAMES = ["adds::negative", "adds::small", "adds_small_numbers", "counts_in_a_shared_library", "divides_by_zero",
         "fails_when_asked",
         "greets_the_world", "joins_words"]
IGNORED = ["divides_by_zero"]
# The public face, and nothing internal: a header that moves in or out of it
# must change this list on purpose.
PUBLIC_HEADERS = ["runner/bencher.hpp", "runner/case_attributes.hpp", "runner/case_descriptor.hpp", "runner/case_failure.hpp", "runner/checks.hpp",
                  "runner/death_checks.hpp",
                  "runner/declare.hpp", "runner/entry.hpp", "runner/expression_checks.hpp",
                  "runner/fixture_case.hpp", "runner/generated_rows.hpp", "runner/golden.hpp",
                  "runner/listener.hpp", "runner/note.hpp", "runner/result.hpp", "runner/skip.hpp",
                  "runner/source_position.hpp",
                  "runner/table_case.hpp", "runner/text.hpp", "runner/typed_case.hpp",
                  "runner/version.hpp"]


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("TEST_") and k not in ("EXAMPLE_FAIL", "EXAMPLE_FAIL_SHARED", "UNSTABLE_BOOTSTRAP",
                                                      "BACKTRACE")}
    env.update(extra)
    return env


def example(*args, **env):
    return subprocess.run([str(ARGS.build / "example_cases"), *args], capture_output=True, text=True,
                          env=clean_env(**env), timeout=120)


def ctest(*args, **env):
    return subprocess.run(["ctest", "--test-dir", str(ARGS.build), *args], capture_output=True, text=True,
                          env=clean_env(**env), timeout=300)


def listed_names(*args):
    result = example("--list", "--format", "terse", *args)
    assert result.returncode == 0, result.stderr
    return [line.rsplit(": ", 1)[0] for line in result.stdout.splitlines()]


def position_of(file_name, call):
    """Line and column where `call` stands in an example source file, the
    column being that of the call's opening parenthesis."""
    path = ARGS.example / file_name
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        if call in line:
            return str(path), number, line.index(call) + len(call.split("(")[0]) + 1
    raise AssertionError(f"{call} not found in {path}")


class Rediscovery(unittest.TestCase):
    def build(self):
        built = subprocess.run(["cmake", "--build", str(ARGS.build)], capture_output=True, text=True, timeout=600)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)

    def discovered(self):
        return [t["name"] for t in json.loads(ctest("--show-only=json-v1").stdout)["tests"]]

    def test_rebuilding_the_executable_lists_its_cases_again(self):
        source = ARGS.example / "text_cases.cpp"
        original = source.read_text()

        def restore():
            source.write_text(original)
            self.build()
            self.assertEqual(self.discovered(), NAMES)

        self.addCleanup(restore)
        source.write_text(original + "\nRUNNER_CASE(added_later) {}\n")
        self.build()
        self.assertEqual(self.discovered(), ["added_later", *NAMES])


class IncludeRoot(unittest.TestCase):
    def test_holds_the_public_headers_and_nothing_else(self):
        found = sorted(str(p.relative_to(ARGS.include_root))
                       for p in ARGS.include_root.rglob("*") if not p.is_dir())
        self.assertEqual(found, PUBLIC_HEADERS)


class LanguageVersion(unittest.TestCase):
    def test_below_cxx20_a_public_header_gives_one_error_saying_so(self):
        compiled = subprocess.run(["g++", "-std=c++17", "-fsyntax-only", "-I", str(ARGS.include_root), "-x", "c++",
                                   "-"], input="".join(f'#include "{header}"\n' for header in PUBLIC_HEADERS),
                                  capture_output=True, text=True, timeout=120)
        self.assertNotEqual(compiled.returncode, 0)
        errors = [line for line in compiled.stderr.splitlines() if ": error: " in line]
        self.assertEqual(len(errors), 1, compiled.stderr)
        self.assertIn("the runner needs C++20 or later", errors[0])


class PackageFiles(unittest.TestCase):
    """Only for the build against the installed package."""

    def test_package_holds_config_version_targets_and_discovery(self):
        files = {p.name for p in ARGS.package_dir.iterdir()}
        for name in ("runnerConfig.cmake", "runnerConfigVersion.cmake", "runnerTargets.cmake",
                     "RunnerDiscoverCases.cmake", "RunnerDiscoverCasesList.cmake", "RunnerDiscoverCasesInclude.cmake"):
            self.assertIn(name, files)

    def test_pkg_config_builds_the_example_from_a_moved_prefix(self):
        with tempfile.TemporaryDirectory() as scratch:
            moved = Path(scratch) / "moved prefix"
            shutil.copytree(ARGS.package_dir.parents[2], moved, symlinks=True)
            env = {**os.environ, "PKG_CONFIG_PATH": str(moved / ARGS.package_dir.parent.parent.name / "pkgconfig")}
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", "runner-main"], capture_output=True, text=True,
                                   env=env, timeout=60)
            self.assertEqual(flags.returncode, 0, flags.stderr)
            arguments = shlex.split(flags.stdout)
            self.assertIn(f"-I{moved}/lib/pkgconfig/../../include", arguments)
            program = Path(scratch) / "cases"
            built = subprocess.run(["g++", "-o", str(program), str(ARGS.example / "number_cases.cpp"),
                                    str(ARGS.example / "text_cases.cpp"), *arguments],
                                   capture_output=True, text=True, timeout=600)
            self.assertEqual(built.returncode, 0, built.stderr)
            listed = subprocess.run([str(program), "--list", "--format", "terse"], capture_output=True, text=True,
                                    timeout=60)
            self.assertEqual(listed.stdout.splitlines(), [f"{name}: test" for name in NAMES
                                                          if name != "counts_in_a_shared_library"])


class SubdirectoryTargets(unittest.TestCase):
    """Only for the build that adds the runner's source tree."""

    def test_adding_the_source_tree_builds_the_library_and_nothing_else_of_it(self):
        # What the build of everything ran: its link steps name each target
        # that was linked (golden testing, for one, waits for a target that
        # links it).
        commands = subprocess.run(["ninja", "-C", str(ARGS.build), "-t", "commands", "all"], capture_output=True,
                                  text=True, check=True).stdout
        built = sorted(set(re.findall(r"(?:^|[ /])lib(\w+)\.(?:a|so)\b", commands, re.MULTILINE))
                       | set(re.findall(r" -o (?:\S*/)?(\w+)(?= |$)", commands, re.MULTILINE)))
        self.assertEqual(built, ["example_cases", "golden_runner", "golden_runner_main", "shared_cases"])


class Discovery(unittest.TestCase):
    def test_ctest_has_one_test_per_listed_case_running_only_that_case(self):
        self.assertEqual(listed_names(), NAMES)
        shown = ctest("--show-only=json-v1")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        tests = json.loads(shown.stdout)["tests"]
        self.assertEqual([t["name"] for t in tests], NAMES)
        for test in tests:
            with self.subTest(test=test["name"]):
                self.assertEqual(test["command"],
                                 [str(ARGS.build / "example_cases"), "--exact", "--", test["name"]])
                disabled = any(p["name"] == "DISABLED" and p["value"] for p in test.get("properties", []))
                self.assertEqual(disabled, test["name"] in IGNORED)

    def test_ignored_cases_are_the_disabled_ones(self):
        self.assertEqual(listed_names("--ignored"), IGNORED)


class CTestRun(unittest.TestCase):
    def failed_tests(self):
        log = ARGS.build / "Testing" / "Temporary" / "LastTestsFailed.log"
        return [line.split(":", 1)[1] for line in log.read_text().splitlines()] if log.exists() else []

    def test_every_case_passes_and_the_ignored_one_does_not_run(self):
        result = ctest()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("100% tests passed, 0 tests failed out of 7", result.stdout)
        self.assertRegex(result.stdout, r"The following tests did not run:\n\s+\d+ - divides_by_zero \(Disabled\)\n")

    def test_a_failing_case_fails_its_test_alone(self):
        result = ctest(EXAMPLE_FAIL="1")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("86% tests passed, 1 tests failed out of 7", result.stdout)
        self.assertEqual(self.failed_tests(), ["fails_when_asked"])

    def test_one_case_by_name(self):
        result = ctest("-R", "^greets_the_world$", "-V")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("100% tests passed, 0 tests failed out of 1", result.stdout)
        self.assertIn("test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out;", result.stdout)


class DeclaredCases(unittest.TestCase):
    def assert_failure_report(self, stdout, name, position, message):
        path, line, column = position
        self.assertRegex(stdout, re.escape(f"\nthread '{name}' (") + r"\d+" +
                         re.escape(f") failed at {path}:{line}:{column}:\n{message}\n"))

    def test_failed_check_reports_the_line_and_column_of_the_call_and_its_message(self):
        result = example("--exact", "--", "fails_when_asked", EXAMPLE_FAIL="1")
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn("test fails_when_asked ... FAILED\n", result.stdout)
        self.assert_failure_report(result.stdout, "fails_when_asked",
                                   position_of("number_cases.cpp", 'runner::check(std::getenv("EXAMPLE_FAIL")'),
                                   "EXAMPLE_FAIL asks this case to fail")

    def test_a_case_of_a_shared_library_fails_with_its_own_position(self):
        result = example("--exact", "--", "counts_in_a_shared_library", EXAMPLE_FAIL_SHARED="1")
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assert_failure_report(result.stdout, "counts_in_a_shared_library",
                                   position_of("shared_cases.cpp", 'runner::check(std::getenv("EXAMPLE_FAIL_SHARED")'),
                                   "EXAMPLE_FAIL_SHARED asks this case to fail")

    def test_ignored_case_is_skipped_with_its_reason_and_fails_where_it_calls_fail_when_run(self):
        skipped = example("--exact", "--", "divides_by_zero")
        self.assertEqual(skipped.returncode, 0, skipped.stderr)
        self.assertIn("test divides_by_zero ... ignored, not written yet\n", skipped.stdout)
        run = example("--include-ignored", "--exact", "--", "divides_by_zero")
        self.assertEqual(run.returncode, 101, run.stderr)
        self.assert_failure_report(run.stdout, "divides_by_zero",
                                   position_of("number_cases.cpp", 'runner::fail("an ignored case does not run")'),
                                   "an ignored case does not run")

    def test_what_a_case_prints_is_captured_and_shown_on_request(self):
        quiet = example("--exact", "--", "greets_the_world")
        self.assertEqual(quiet.returncode, 0, quiet.stderr)
        self.assertNotIn("hello, world", quiet.stdout)
        shown = example("--show-output", "--exact", "--", "greets_the_world")
        self.assertIn("---- greets_the_world stdout ----\nhello, world\n", shown.stdout)


class JunitReport(unittest.TestCase):
    def test_junit_report_is_valid_against_the_schema(self):
        result = example("-Z", "unstable-options", "--format", "junit", UNSTABLE_BOOTSTRAP="1")
        if result.returncode != 0 and "not available" in result.stderr:
            self.skipTest(f"the runner answers: {result.stderr.strip()}")
        schema = ARGS.root.parent / "shared" / "junit-10.xsd"
        if not schema.exists():
            self.skipTest(f"{schema} is absent")
        self.assertEqual(result.returncode, 0, result.stderr)
        checked = subprocess.run(["xmllint", "--noout", "--schema", str(schema), "-"], input=result.stdout,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(checked.returncode, 0, checked.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", type=Path, required=True, help="the project's source tree")
    parser.add_argument("--example", type=Path, required=True, help="the example's source folder (a copy)")
    parser.add_argument("--build", type=Path, required=True, help="the example's build folder")
    parser.add_argument("--include-root", type=Path, required=True, help="the include root the example compiled with")
    parser.add_argument("--package-dir", type=Path, help="the installed package's CMake folder")
    ARGS, rest = parser.parse_known_args()
    del globals()["SubdirectoryTargets" if ARGS.package_dir else "PackageFiles"]
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
