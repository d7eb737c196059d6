#!/usr/bin/env python3
"""The JUnit documents of the report tests validated against the schema that
CI servers read them with. The schema is kept beside the project, not in it;
without it (or without xmllint) the script reports itself skipped."""

import os
import shutil
import subprocess
import tempfile
import unittest

import blackbox_support as bb
from blackbox_support import JUNIT_RUNS, junit_run


class Schema(unittest.TestCase):
    def test_documents_are_valid(self):
        for name in JUNIT_RUNS:
            with self.subTest(run=name):
                result = junit_run(name)
                self.assertIn(result.returncode, (0, 101), result.stderr)
                with tempfile.TemporaryDirectory() as tmp:
                    path = os.path.join(tmp, f"{name}.xml")
                    with open(path, "wb") as f:
                        f.write(result.stdout)
                    check = subprocess.run(["xmllint", "--noout", "--schema", bb.ARGS.schema, path],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(check.returncode, 0, check.stderr.decode())
                self.assertIn(b"validates", check.stderr)


def missing():
    if not os.path.isfile(bb.ARGS.schema):
        return f"the JUnit schema {bb.ARGS.schema} is not there"
    if not shutil.which("xmllint"):
        return "xmllint is not installed (scripts/ensure-deps --all installs it)"
    return None


if __name__ == "__main__":
    bb.main(missing)
