#!/usr/bin/env python3
"""Every JSON line of runs and listings read by jq: jq takes the whole
stream, finds one object per line, and agrees with python's reading."""

import json
import shutil
import subprocess
import unittest

import blackbox_support as bb
from blackbox_support import json_lines, run

RUNS = {
    "golden_listing": ("golden", ["--list"]),
    "sample_listing": ("sample", ["--list"]),
    "golden_run_shuffled": ("golden", ["--shuffle-seed", "42", "--report-time"]),
    "sample_run": ("sample", ["--skip", "overflow", "--show-output", "--report-time"]),
}


def jq(args, stdin):
    return subprocess.run(["jq", *args], input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


class Jq(unittest.TestCase):
    def test_every_line_read_by_jq(self):
        for label, (which, args) in RUNS.items():
            with self.subTest(run=label):
                result = run(which, "--format", "json", *args)
                python_view = json_lines(self, result.stdout)
                read = jq(["-c", "."], result.stdout)
                self.assertEqual(read.returncode, 0, read.stderr)
                jq_view = [json.loads(line, object_pairs_hook=list) for line in read.stdout.decode().splitlines()]
                self.assertEqual(jq_view, python_view)

    def test_jq_gives_back_the_printed_bytes(self):
        result = run("sample", "--format", "json", "--exact", "colour_fail_case")
        read = jq(["-j", 'select(.event == "failed" and .type == "test") | .stdout'], result.stdout)
        self.assertEqual(read.returncode, 0, read.stderr)
        self.assertTrue(read.stdout.startswith(
            b'\x1b[31mred words\x1b[0m\ncdata ]]> and <?pi?> & "quotes"\nbell\x07 nul\x00 tab\t invalid \xef\xbf\xbd'),
            read.stdout)


def jq_missing():
    return None if shutil.which("jq") else "jq is not installed (scripts/ensure-deps --all installs it)"


if __name__ == "__main__":
    bb.main(jq_missing)
