#!/usr/bin/env python3
"""Black-box tests of stack exhaustion with small MIN_STACK values: a case that
runs out of stack ends the process with its name and "has overflowed its
stack", however small the stack and however wide the frames that exhaust it;
it never dies of a bare memory fault."""

import argparse
import os
import signal
import subprocess
import sys
import unittest

ARGS = None
SMALL_STACKS = ["0", "24576", "32768", "57344", "65536", "+65536"]


def run(program, *args, **env_extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("TEST_") and k not in ("KIVO_BINARY", "UNSTABLE_BOOTSTRAP", "BACKTRACE", "MIN_STACK")}
    env.update(env_extra)
    return subprocess.run([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=300)


class SmallStacks(unittest.TestCase):
    def test_recursing_case_is_named(self):
        for size in SMALL_STACKS:
            with self.subTest(MIN_STACK=size):
                result = run(ARGS.sample, "overflow_case", MIN_STACK=size)
                self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)
                self.assertIn(b"\nthread 'overflow_case' has overflowed its stack\n", result.stderr)
                self.assertNotIn(b"test result:", result.stdout)

    def test_golden_case_with_a_large_buffer_passes_or_is_named(self):
        # Reading the golden files takes a 64 KiB frame: in a stack smaller
        # than that the case must be reported as an overflow; in one large
        # enough (a sanitizer asks for more room of its own) it passes.
        for size in SMALL_STACKS:
            with self.subTest(MIN_STACK=size):
                result = run(ARGS.golden, "--test-threads", "1", "golden_stop_all", MIN_STACK=size)
                if result.returncode == 0:
                    self.assertIn(b"test golden_stop_all ... ok\n", result.stdout)
                    continue
                self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)
                self.assertEqual(result.stderr, b"\nthread 'golden_stop_all' has overflowed its stack\n")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--golden", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--misuse", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--duplicate", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--schema", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
