#!/usr/bin/env python3
"""Black-box tests of the golden-testing example (examples/golden) built
against the runner: its cases pass against their golden files, a changed
golden file fails its case with the file, the difference, the pending file
that holds the new value and the command that accepts the value, which then
makes the case pass again and removes the pending file, a changed program
leaves pending values that golden-review accepts (all at once, or one by
one in a terminal), and a record run lists or prunes stale golden files
only when it selected every case."""

import argparse
import os
import pty
import re
import select
import shlex
import subprocess
import sys
import unittest
from pathlib import Path

ARGS = None
NAMES = ["counts_each_file_and_the_total", "counts_standard_input", "names_a_file_it_cannot_open",
         "rejects_an_unknown_option"]
ACCEPT = "to accept the value, run: "


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("TEST_", "GOLDEN_")) and k not in ("UNSTABLE_BOOTSTRAP", "BACKTRACE")}
    env.update(extra)
    return env


def cases(*args, **env):
    return subprocess.run([str(ARGS.build / "tally_cases"), *args], capture_output=True, text=True,
                          env=clean_env(**env), timeout=120)


class GoldenExample(unittest.TestCase):
    def golden(self, name):
        return ARGS.example / "golden" / name

    def keep(self, name):
        """Restores the golden file `name` (or its absence) when the test ends."""
        path = self.golden(name)
        before = path.read_bytes() if path.exists() else None
        self.addCleanup(lambda: path.write_bytes(before) if before is not None else path.unlink(missing_ok=True))
        return path

    def test_every_case_passes_and_is_a_ctest_test(self):
        result = cases()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stderr, "")
        run = subprocess.run(["ctest", "--test-dir", str(ARGS.build)], capture_output=True, text=True,
                             env=clean_env(), timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn(f"100% tests passed, 0 tests failed out of {len(NAMES)}", run.stdout)

    def test_a_changed_golden_file_fails_with_its_difference_and_the_accept_command_fixes_it(self):
        path = self.keep("counts_standard_input.stdout")
        path.write_text("2 lines, 4 words: total\n")
        result = cases("--exact", "counts_standard_input")
        self.assertEqual(result.returncode, 101)
        command = shlex.join([str(ARGS.build / "tally_cases"), "--exact", "counts_standard_input"])
        self.assertIn(f"golden file {path} differs from the value (- golden file, + value)\n"
                      "@@ -1,1 +1,1 @@\n-2 lines, 4 words: total\n+2 lines, 3 words: total\n"
                      f"the value is saved for review in {path}.pending; review it with: golden-review\n"
                      f"{ACCEPT}GOLDEN_RECORD=1 {command}\n", result.stdout)
        pending = path.with_name(path.name + ".pending")
        self.addCleanup(lambda: pending.unlink(missing_ok=True))
        self.assertEqual(pending.read_text(), "2 lines, 3 words: total\n")
        # The accept command as the message gives it, run by a shell.
        accept = next(line for line in result.stdout.splitlines() if line.startswith(ACCEPT))[len(ACCEPT):]
        accepted = subprocess.run(accept, shell=True, capture_output=True, text=True, env=clean_env(), timeout=120)
        self.assertEqual(accepted.returncode, 0, accepted.stdout)
        self.assertEqual(accepted.stderr, f"recorded {path}\n"
                         "not listing stale golden files: the run did not select every case\n")
        self.assertEqual(path.read_text(), "2 lines, 3 words: total\n")
        self.assertFalse(pending.exists())
        self.assertEqual(cases().returncode, 0)

    def rebuild_tally(self, source):
        (ARGS.example / "tally.cpp").write_text(source)
        built = subprocess.run(["cmake", "--build", str(ARGS.build), "--target", "tally"], capture_output=True,
                               text=True, timeout=600)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)

    def test_a_changed_program_leaves_pending_values_that_golden_review_accepts(self):
        stdouts = [self.keep(f"{name}.stdout") for name in NAMES]
        originals = [path.read_text() for path in stdouts]
        # The wording changes in every golden file that holds a count.
        expected = [path.with_name(path.name + ".pending") for path, text in zip(stdouts, originals)
                    if " words: " in text]
        self.assertGreaterEqual(len(expected), 2)
        for path in expected:
            self.addCleanup(lambda path=path: path.unlink(missing_ok=True))
        source = (ARGS.example / "tally.cpp").read_text()
        self.addCleanup(self.rebuild_tally, source)
        self.assertIn('" words: "', source)

        # The program changes its wording: the cases fail and keep the new values.
        self.rebuild_tally(source.replace('" words: "', '" words in "'))
        self.assertEqual(cases().returncode, 101)
        self.assertEqual(sorted((ARGS.example / "golden").glob("*.pending")), sorted(expected))
        self.assertEqual((ARGS.example / "golden/counts_standard_input.stdout.pending").read_text(),
                         "2 lines, 3 words in total\n")
        review = subprocess.run([str(ARGS.review), "--accept-all", "golden"], cwd=ARGS.example, capture_output=True,
                                text=True, env=clean_env(), timeout=60)
        self.assertEqual((review.returncode, review.stderr), (0, ""), review.stdout)
        self.assertTrue(review.stdout.endswith(f"accepted {len(expected)}, rejected 0, skipped 0\n"), review.stdout)
        self.assertEqual(self.golden("counts_standard_input.stdout").read_text(), "2 lines, 3 words in total\n")
        self.assertEqual([p for p in expected if p.exists()], [])
        self.assertEqual(cases().returncode, 0)

        # Back to the old wording, accepted one value at a time in a terminal.
        self.rebuild_tally(source)
        self.assertEqual(cases().returncode, 101)
        master, slave = pty.openpty()
        try:
            process = subprocess.Popen([str(ARGS.review), "golden"], cwd=ARGS.example, env=clean_env(TERM="xterm"),
                                       stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
            screen = b""
            for answered in range(len(expected)):
                while screen.count(b"[a/r/s/q] ") <= answered:
                    self.assertTrue(select.select([master], [], [], 30)[0], screen)
                    screen += os.read(master, 4096)
                os.write(master, b"a")
            self.assertEqual(process.wait(timeout=30), 0, screen)
        finally:
            os.close(master)
            os.close(slave)
        # The changed word stands out (reverse video) in the coloured diff.
        self.assertIn(b"words\x1b[7m in", screen)
        self.assertIn(b"-2 lines, 3 words in total", re.sub(rb"\x1b(\[[0-9;]*m|\(B)", b"", screen))
        self.assertEqual([path.read_text() for path in stdouts], originals)
        self.assertEqual(cases().returncode, 0)

    def test_stale_golden_files_are_listed_after_a_complete_record_run_and_pruned_on_request(self):
        stale = self.keep("retired_case.stdout")
        stale.write_text("old\n")
        filtered = cases("counts", GOLDEN_RECORD="1", GOLDEN_PRUNE="1")
        self.assertEqual(filtered.returncode, 0, filtered.stdout)
        self.assertEqual(filtered.stderr, "not pruning stale golden files: the run did not select every case\n")
        listed = cases(GOLDEN_RECORD="1")
        self.assertEqual((listed.returncode, listed.stderr), (0, f"stale golden file: {stale}\n"))
        self.assertTrue(stale.exists())
        pruned = cases(GOLDEN_RECORD="1", GOLDEN_PRUNE="1")
        self.assertEqual((pruned.returncode, pruned.stderr), (0, f"removed stale golden file: {stale}\n"))
        self.assertFalse(stale.exists())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", type=Path, required=True, help="the example's source folder (a copy)")
    parser.add_argument("--build", type=Path, required=True, help="the example's build folder")
    parser.add_argument("--review", type=Path, required=True, help="the golden-review command")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
