#!/usr/bin/env python3
"""Black-box tests of report colours: escape sequences from the terminal
database as tput prints them, the built-in description under mintty, no
colour without a description or when colour is off, and the output error of a
description whose colour string cannot be expanded, and a description that
is not a regular file or a TERM that is not a plain name, which never block
and are taken as no description."""

import argparse
import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SUMMARY = re.compile(
    r"test result: (ok|FAILED)\. (\d+) passed; (\d+) failed; (\d+) ignored; 0 measured; (\d+) filtered out; "
    r"finished in \d+\.\d\ds"
)


def colour_env(**settings):
    """The environment without the runner's and the terminal's settings, plus `settings`."""
    drop = ("KIVO_BINARY", "UNSTABLE_BOOTSTRAP", "BACKTRACE", "TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON")
    env = {k: v for k, v in os.environ.items() if not k.startswith("TEST_") and k not in drop}
    env.update(settings)
    return env


def run(*args, env):
    return subprocess.run([ARGS.golden, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=300)


# Long enough for a full run under a sanitizer on a loaded machine; a run that
# blocks on its terminal description is stopped and fails at this limit.
HANG_TIMEOUT = 120


def run_with_silent_stdin(*args, env):
    """Runs with standard input on a pipe that stays open and never gets a
    byte, so that anything reading it would wait."""
    read_end, write_end = os.pipe()
    try:
        return subprocess.run([ARGS.golden, *args], stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, timeout=HANG_TIMEOUT)
    finally:
        os.close(read_end)
        os.close(write_end)


def tput(term, *capability):
    return subprocess.run(["tput", "-T", term, *capability], stdout=subprocess.PIPE, check=True).stdout


class ColourTestCase(unittest.TestCase):
    def assert_coloured(self, stdout, words, start, end):
        """Each coloured word is `start` word `end`; with them taken out the
        text holds no escape byte. Returns the plain text."""
        count = 0
        for word, colour in words:
            coloured = start(colour) + word + end
            count += stdout.count(coloured)
            stdout = stdout.replace(coloured, word)
        self.assertNotIn(b"\x1b", stdout)
        return stdout.decode(), count


class CapabilityColours(ColourTestCase):
    def test_sequences_are_those_tput_prints(self):
        term = "xterm-256color"
        setaf = lambda colour: tput(term, "setaf", str(colour))
        self.assertEqual(setaf(2), b"\x1b[32m")
        result = run("--color", "always", "--test-threads", "1", env=colour_env(TERM=term))
        self.assertEqual(result.returncode, 0, result.stderr)
        plain, count = self.assert_coloured(result.stdout, [(b"ok", 2)], setaf, tput(term, "sgr0"))
        self.assertEqual(count, 10)  # nine result lines and the summary
        self.assertRegex(plain, r"^\nrunning 9 tests\n(test golden_\w+ \.\.\. ok\n){9}\n" + SUMMARY.pattern + r"\n\n$")

    def test_failures_are_red_and_terse_passes_green(self):
        term = "xterm-256color"
        setaf = lambda colour: tput(term, "setaf", str(colour))
        with tempfile.TemporaryDirectory() as tmp:
            fake = os.path.join(tmp, "fake-kivo")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\nexit 3\n")
            os.chmod(fake, stat.S_IRWXU)
            result = run("golden_setup", "--exact", "--color", "always", env=colour_env(TERM=term, KIVO_BINARY=fake))
        self.assertEqual(result.returncode, 101)
        plain, count = self.assert_coloured(result.stdout, [(b"FAILED", 1)], setaf, tput(term, "sgr0"))
        self.assertEqual(count, 2)
        self.assertTrue(plain.startswith("\nrunning 1 test\ntest golden_setup ... FAILED\n"))

        result = run("-q", "--color", "always", env=colour_env(TERM=term))
        plain, count = self.assert_coloured(result.stdout, [(b".", 2), (b"ok", 2)], setaf, tput(term, "sgr0"))
        self.assertEqual(count, 10)
        self.assertRegex(plain, r"^\nrunning 9 tests\n\.{9}\n" + SUMMARY.pattern + r"\n\n$")

    def test_missing_description_under_mintty_uses_the_built_in_one(self):
        result = run("--color", "always", env=colour_env(TERM="no-such-terminal", MSYSCON="mintty.exe"))
        self.assertEqual(result.returncode, 0, result.stderr)
        plain, count = self.assert_coloured(result.stdout, [(b"ok", 2)], lambda c: b"\x1b[3%dm" % c, b"\x1b[0m")
        self.assertEqual(count, 10)

    def test_no_escape_without_a_description_or_with_colour_off(self):
        for args, env in [
            (["--color", "always"], colour_env()),
            (["--color", "always"], colour_env(MSYSCON="mintty.exe")),
            (["--color", "always"], colour_env(TERM="no-such-terminal")),
            (["--color", "never"], colour_env(TERM="xterm-256color")),
            ([], colour_env(TERM="xterm-256color")),  # auto, and standard output is a pipe
            (["--list", "--color", "always"], colour_env(TERM="xterm-256color")),
            (["--list", "-q", "--color", "always"], colour_env(TERM="xterm-256color")),
        ]:
            with self.subTest(args=args, term=env.get("TERM"), msyscon=env.get("MSYSCON")):
                result = run(*args, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn(b"\x1b", result.stdout)
                self.assertIn(b"golden_setup", result.stdout)

    def test_a_colour_string_that_cannot_be_expanded_ends_the_run(self):
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, "broken.ti")
            with open(source, "w") as f:
                f.write("broken|colour string that pops an empty stack,\n"
                        "\tcolors#8, setaf=\\E[3%p1%+%dm, setab=\\E[4%p1%dm, sgr0=\\E[m,\n")
            subprocess.run(["tic", "-o", tmp, source], check=True, stderr=subprocess.DEVNULL)
            result = run("--color", "always", "--test-threads", "1",
                         env=colour_env(TERM="broken", TERMINFO=tmp))
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stdout, b"\nrunning 9 tests\ntest golden_cleanup_session_empty ... ")
        self.assertEqual(result.stderr, b"error: io error when running tests: InvalidData: stack is empty\n")


class UnusableDescriptions(ColourTestCase):
    """The first candidate that exists is the description; one that is not a
    regular file fails to load, and a TERM holding a slash or a dot name names
    none. Either way nothing blocks, and colour falls back as for a missing
    description: the built-in one under mintty, else none."""

    BUILT_IN = (lambda colour: b"\x1b[3%dm" % colour, b"\x1b[0m")

    def test_nothing_blocks_and_colour_falls_back(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A FIFO and a folder ahead of the system's own xterm description,
            # whose reset string differs from the built-in one.
            fifo_dir, folder_dir = os.path.join(tmp, "fifo"), os.path.join(tmp, "folder")
            os.makedirs(os.path.join(fifo_dir, "x"))
            os.mkfifo(os.path.join(fifo_dir, "x", "xterm"))
            os.makedirs(os.path.join(folder_dir, "x", "xterm"))
            # A usable description that a path in TERM would reach.
            source = os.path.join(tmp, "marked.ti")
            with open(source, "w") as f:
                f.write("marked|description reached through a path,\n"
                        "\tcolors#8, setaf=\\E[9%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E[m,\n")
            subprocess.run(["tic", "-o", tmp, source], check=True, stderr=subprocess.DEVNULL)
            marked = os.path.join(tmp, "m", "marked")
            os.makedirs(os.path.join(tmp, "m", "below"))
            fifo, folder = dict(TERM="xterm", TERMINFO=fifo_dir), dict(TERM="xterm", TERMINFO=folder_dir)
            stdin = dict(TERM="/dev/stdin")
            climbing = dict(TERM="../marked", TERMINFO=os.path.join(tmp, "m", "below"))
            # (arguments, terminal settings, under mintty): runs that colour
            # take each description both with and without mintty.
            json, json_fifo = ["-Z", "unstable-options", "--format", "json"], dict(fifo, UNSTABLE_BOOTSTRAP="1")
            rows = [(["--list"], fifo, False), (["--color", "never"], fifo, True), (["--list"], stdin, False),
                    (json + ["--list"], json_fifo, False), (json + ["--test-threads", "1"], json_fifo, False)]
            rows += [(["--color", "always"], settings, mintty)
                     for settings in (fifo, folder, stdin, dict(TERM=marked), climbing) for mintty in (False, True)]
            for args, settings, mintty in rows:
                env = colour_env(**settings, **({"MSYSCON": "mintty.exe"} if mintty else {}))
                with self.subTest(args=args, term=settings["TERM"], terminfo=settings.get("TERMINFO"), mintty=mintty):
                    result = run_with_silent_stdin(*args, env=env)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    if mintty and "always" in args:
                        plain, count = self.assert_coloured(result.stdout, [(b"ok", 2)], *self.BUILT_IN)
                        self.assertEqual(count, 10)
                    else:
                        self.assertNotIn(b"\x1b", result.stdout)
                        plain = result.stdout.decode()
                    self.assertIn("golden_setup", plain)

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
