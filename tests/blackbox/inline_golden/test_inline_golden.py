#!/usr/bin/env python3
"""End to end test of inline golden values: a copy of a case file whose
inline values are wrong is built, fails with the difference and the accept
command, refuses to record into a literal that changed since the build,
records into its literals when run with GOLDEN_RECORD=1 (every other byte of
the file kept), and then, built again, passes."""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None
# The failing status of a run whose cases did not all pass.
FAILED = 101


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("TEST_", "GOLDEN_")) and k not in ("UNSTABLE_BOOTSTRAP", "BACKTRACE")}
    env.update(extra)
    return env


class InlineGolden(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.work)
        (self.work / "src").mkdir()
        (self.work / "build").mkdir()
        self.source = self.work / "src" / "inline_cases.cpp"
        shutil.copyfile(ARGS.source, self.source)
        self.original = self.source.read_bytes()

    def build(self):
        """Compiles the copy from the work folder, which the compiler then
        names relative to it: src/inline_cases.cpp."""
        flags = [f"-fsanitize={ARGS.sanitize}", "-fno-omit-frame-pointer"] if ARGS.sanitize else []
        command = [ARGS.compiler, "-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-Werror", *flags,
                   "-I", ARGS.include, "src/inline_cases.cpp", *ARGS.library, "-pthread", "-ldl", "-rdynamic",
                   "-o", "build/inline_cases"]
        result = subprocess.run(command, cwd=self.work, capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)

    def run_cases(self, *args, **env):
        """Runs the cases from the build folder, below the one the compiler
        ran in."""
        return subprocess.run([str(self.work / "build" / "inline_cases"), *args], cwd=self.work / "build",
                              capture_output=True, env=clean_env(**env), timeout=120)

    def test_a_record_run_rewrites_the_wrong_literals_and_the_rebuilt_cases_pass(self):
        self.build()
        failed = self.run_cases("--exact", "greets_by_name")
        self.assertEqual(failed.returncode, FAILED, failed.stdout)
        command = shlex.join([str(self.work / "build" / "inline_cases"), "--exact", "greets_by_name"])
        self.assertIn(b"inline golden value at src/inline_cases.cpp:16 differs from the value "
                      b"(- inline value, + value)\n"
                      b"@@ -1,2 +1,2 @@\n-Hello, Bob!\n+Hello, Ada!\n How are you?\n"
                      b"to accept the value, run: GOLDEN_RECORD=1 " + command.encode() + b"\n", failed.stdout)

        recorded = self.run_cases(GOLDEN_RECORD="1")
        self.assertEqual(recorded.returncode, 0, recorded.stdout)
        at = f"recorded inline golden value at {self.source}"
        self.assertEqual(recorded.stderr.decode(), f"{at}:16\n{at}:23\n{at}:23\n")
        expected = (self.original
                    .replace(b'R"(Hello, Bob!\n', b'R"(Hello, Ada!\n')
                    .replace(b'"wrong");', b'R"x(quote )" and\ttab)x");')
                    .replace(b'"wrong" " too");', b'"cr\\r\\nnul\\000!\\377");'))
        self.assertNotEqual(expected, self.original)
        self.assertEqual(self.source.read_bytes(), expected)

        self.build()
        passed = self.run_cases()
        self.assertEqual(passed.returncode, 0, passed.stdout)
        # Recorded values agree: nothing more is written.
        again = self.run_cases(GOLDEN_RECORD="1")
        self.assertEqual((again.returncode, again.stderr), (0, b""))
        self.assertEqual(self.source.read_bytes(), expected)

    def test_a_literal_that_changed_since_the_build_is_not_rewritten(self):
        self.build()
        edited = self.original.replace(b'R"(Hello, Bob!\n', b'R"(Hello, Carol!\n')
        self.source.write_bytes(edited)
        refused = self.run_cases("--exact", "greets_by_name", GOLDEN_RECORD="1")
        self.assertEqual(refused.returncode, FAILED, refused.stdout)
        self.assertIn(b"inline golden value at src/inline_cases.cpp:16 cannot be rewritten: the literal at line 16 "
                      b"is no longer the one the program was compiled with (the file changed since the build)\n",
                      refused.stdout)
        self.assertEqual(refused.stderr, b"")
        self.assertEqual(self.source.read_bytes(), edited)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--library", action="append", required=True)
    parser.add_argument("--sanitize", default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
