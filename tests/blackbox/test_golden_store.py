#!/usr/bin/env python3
"""Black-box tests of the golden store through golden_store_cases: a value
that differs or is new is saved in a pending file that the failure names, a
passing run removes it, GOLDEN_PENDING_DIR (or Bazel's outputs folder) holds
them at their path from the project root, every missing file of an outcome
is named with its value, recording makes missing folders, and a complete
passing run lists the files no check read, failing with GOLDEN_UNREFERENCED=fail."""

import os
import re
import shlex
import subprocess
import tempfile
import unittest
from pathlib import Path

import blackbox_support as bb
from blackbox_support import main

FINISHED = re.compile(r"finished in [0-9.]+s")
ACCEPT = "to accept the value, run: "
MARK = "\u23b5"


def env_for(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("TEST_", "GOLDEN_")) and k not in ("UNSTABLE_BOOTSTRAP", "BACKTRACE")}
    env.update(extra)
    return env


class GoldenStore(unittest.TestCase):
    def setUp(self):
        made = tempfile.TemporaryDirectory()
        self.addCleanup(made.cleanup)
        self.root = Path(made.name)
        self.golden = self.root / "golden"
        self.golden.mkdir()
        for name, text in {"greet.stdout": "hello\n", "program.exitcode": "3\n", "program.stdout": "out\n",
                           "program.stderr": "err\n"}.items():
            (self.golden / name).write_text(text)

    def cases(self, *args, **env):
        executable = Path(bb.ARGS.sample).with_name("golden_store_cases")
        return subprocess.run([str(executable), "--test-threads", "1", *args], capture_output=True, text=True,
                              cwd=self.root, env=env_for(**env), timeout=120)

    def test_a_differing_value_is_saved_for_review_and_a_passing_run_removes_it(self):
        failed = self.cases("--exact", "greets", GREETING="hello there  \n")
        self.assertEqual(failed.returncode, 101, failed.stdout)
        command = shlex.join([str(Path(bb.ARGS.sample).with_name("golden_store_cases")), "--test-threads", "1",
                              "--exact", "greets"])
        self.assertIn("golden file golden/greet.stdout differs from the value (- golden file, + value)\n"
                      f"@@ -1,1 +1,1 @@\n-hello\n+hello there{MARK}{MARK}\n"
                      "the value is saved for review in golden/greet.stdout.pending; review it with: golden-review\n"
                      f"{ACCEPT}GOLDEN_RECORD=1 {command}\n", failed.stdout)
        pending = self.golden / "greet.stdout.pending"
        self.assertEqual(pending.read_bytes(), b"hello there  \n")
        self.assertEqual((self.golden / "greet.stdout").read_text(), "hello\n")
        passed = self.cases("--exact", "greets")
        self.assertEqual(passed.returncode, 0, passed.stdout)
        self.assertFalse(pending.exists())

    def test_a_pending_folder_holds_the_values_at_their_path_from_the_project_root(self):
        elsewhere = tempfile.TemporaryDirectory()
        self.addCleanup(elsewhere.cleanup)
        outside = Path(elsewhere.name) / "store"
        outside.mkdir()
        (outside / "greet.stdout").write_text("hello\n")
        ci = self.root / "ci artefacts"
        rows = [
            ("GOLDEN_PENDING_DIR", "golden", ci / "golden/greet.stdout.pending"),
            ("TEST_UNDECLARED_OUTPUTS_DIR", "golden", ci / "golden/greet.stdout.pending"),
            ("GOLDEN_PENDING_DIR", str(outside), ci / str(outside).lstrip("/") / "greet.stdout.pending"),
        ]
        for variable, folder, expected in rows:
            with self.subTest(variable=variable, folder=folder):
                result = self.cases("--exact", "greets", **{variable: str(ci)}, GOLDEN_CASES_FOLDER=folder,
                                    GREETING="changed\n")
                self.assertEqual(result.returncode, 101, result.stdout)
                self.assertEqual(expected.read_text(), "changed\n")
                self.assertIn(f"the value is saved for review in {expected}; review it with: golden-review --from "
                              f"{shlex.quote(str(ci))}\n", result.stdout)
                self.assertFalse((Path(folder) if folder != "golden" else self.golden).joinpath(
                    "greet.stdout.pending").exists())
                expected.unlink()

    def test_every_missing_file_of_an_outcome_is_named_with_its_value(self):
        (self.golden / "program.exitcode").unlink()
        (self.golden / "program.stderr").unlink()
        result = self.cases("--exact", "runs_a_program", PROGRAM_OUTPUT="out\n")
        self.assertEqual(result.returncode, 101, result.stdout)
        self.assertIn("golden file golden/program.exitcode is missing; the value it would hold:\n@@ -0,0 +1,1 @@\n+3\n"
                      "the value is saved for review in golden/program.exitcode.pending; review it with: golden-review\n"
                      "golden file golden/program.stderr is missing; the value it would hold:\n@@ -0,0 +1,1 @@\n+err\n"
                      "the value is saved for review in golden/program.stderr.pending; review it with: golden-review\n"
                      f"{ACCEPT}GOLDEN_RECORD=1 ", result.stdout)
        self.assertEqual((self.golden / "program.exitcode.pending").read_text(), "3\n")
        self.assertEqual((self.golden / "program.stderr.pending").read_text(), "err\n")

    def test_recording_makes_the_folders_it_needs_and_removes_the_pending_values(self):
        self.cases("--exact", "greets", GREETING="new\n", GOLDEN_CASES_FOLDER="golden")
        self.assertTrue((self.golden / "greet.stdout.pending").exists())
        for folder in ("golden", "new/deeper"):
            with self.subTest(folder=folder):
                result = self.cases(GOLDEN_RECORD="1", GOLDEN_CASES_FOLDER=folder, GREETING="new\n")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual((self.root / folder / "greet.stdout").read_text(), "new\n")
                self.assertFalse((self.root / folder / "greet.stdout.pending").exists())
        self.assertEqual((self.root / "new/deeper/program.exitcode").read_text(), "3\n")

    def test_a_complete_passing_run_lists_unreferenced_files_and_fails_on_request(self):
        (self.golden / "retired.stdout").write_text("old\n")
        (self.golden / "retired.stdout.pending").write_text("older\n")
        (self.golden / ".keep").write_text("")
        listing = ("unreferenced golden file: golden/retired.stdout\n"
                   "unreferenced pending file: golden/retired.stdout.pending\n")
        listed = self.cases()
        self.assertEqual((listed.returncode, listed.stderr), (0, listing), listed.stdout)
        self.assertEqual(self.cases("greets").stderr, "", "a run that did not select every case lists nothing")
        self.assertEqual(self.cases(GREETING="other\n").stderr, "", "a run that failed lists nothing")
        (self.golden / "greet.stdout.pending").unlink()
        failed = self.cases(GOLDEN_UNREFERENCED="fail")
        self.assertEqual(failed.returncode, 101)
        self.assertEqual(failed.stderr, listing + "the run fails: 2 files that no check read (GOLDEN_UNREFERENCED=fail)\n")
        # The report is the passing run's, word for word.
        self.assertEqual(FINISHED.sub("TIME", failed.stdout), FINISHED.sub("TIME", listed.stdout))
        self.assertIn("test result: ok. 2 passed", failed.stdout)
        self.assertTrue((self.golden / "retired.stdout").exists())


if __name__ == "__main__":
    main()
