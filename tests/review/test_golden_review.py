#!/usr/bin/env python3
"""Black-box tests of golden-review: the pending files it finds, what it
lists, what accepting and rejecting do to the files, the errors it names,
and a real session in a pseudo-terminal, with its colours and the terminal
settings it restores."""

import argparse
import os
import pty
import select
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from pathlib import Path

ARGS = None
PROMPT = b"accept, reject, skip or quit? [a/r/s/q] "
ESC = b"\x1b"


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERMINFO", "TERMINFO_DIRS")}
    env["TERM"] = "xterm"
    env.update(extra)
    return env


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text if isinstance(text, bytes) else text.encode())


def review(*args, cwd, env=None, **kwargs):
    return subprocess.run([str(ARGS.review), *args], cwd=cwd, capture_output=True, env=env or clean_env(),
                          timeout=60, **kwargs)


class PtySession:
    """golden-review with a pseudo-terminal as its standard input, output and
    error: answers each prompt with the next key."""

    def __init__(self, cwd, env, args=(), **popen):
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.output = b""
        self.process = subprocess.Popen([str(ARGS.review), *args], cwd=cwd, env=env, stdin=self.slave,
                                        stdout=self.slave, stderr=self.slave,
                                        **(popen or {"start_new_session": True}))

    def read_until(self, predicate, timeout=20):
        deadline = time.monotonic() + timeout
        while not predicate(self.output):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out; screen so far: {self.output!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:  # the other side closed
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"the screen closed; so far: {self.output!r}")
                self.output += chunk

    def answer(self, keys):
        for number, key in enumerate(keys, start=1):
            self.read_until(lambda out: out.count(PROMPT) >= number)
            os.write(self.master, key)

    def finish(self):
        status = self.process.wait(timeout=30)
        while select.select([self.master], [], [], 0.2)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
        after = termios.tcgetattr(self.slave)
        os.close(self.master)
        os.close(self.slave)
        return status, after


class GoldenReview(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="golden-review-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.root)])

    def three_changes(self):
        """A changed golden file, a new one in a nested folder, and a value
        with a changed word: pending files found in this order."""
        write(self.root / "golden/a.stdout", "2 lines, 4 words: total\n")
        write(self.root / "golden/a.stdout.pending", "2 lines, 3 words: total\n")
        write(self.root / "golden/deep/b.stderr.pending", "new\n")
        write(self.root / "golden/c.exitcode", "0\n")
        write(self.root / "golden/c.exitcode.pending", "1\n")

    def test_list_shows_each_pending_value_and_its_diff_in_path_order_and_skips_other_tools_folders(self):
        self.three_changes()
        # Not searched: version control, a build folder, a link out of the tree.
        write(self.root / ".git/x.pending", "no\n")
        write(self.root / "build/CMakeCache.txt", "")
        write(self.root / "build/golden/y.pending", "no\n")
        outside = Path(tempfile.mkdtemp(prefix="golden-review-outside-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(outside)])
        write(outside / "z.pending", "no\n")
        (self.root / "linked").symlink_to(outside)
        # Trailing spaces are shown.
        write(self.root / "golden/d.stdout", "end\n")
        write(self.root / "golden/d.stdout.pending", "end  \n")

        listed = review("--list", cwd=self.root)
        self.assertEqual((listed.returncode, listed.stderr), (1, b""))
        self.assertEqual(listed.stdout.decode(),
                         "golden/a.stdout (- golden file, + pending value)\n"
                         "@@ -1,1 +1,1 @@\n-2 lines, 4 words: total\n+2 lines, 3 words: total\n\n"
                         "golden/c.exitcode (- golden file, + pending value)\n@@ -1,1 +1,1 @@\n-0\n+1\n\n"
                         "golden/d.stdout (- golden file, + pending value)\n@@ -1,1 +1,1 @@\n-end\n+end\u23b5\u23b5\n\n"
                         "golden/deep/b.stderr (new golden file, + pending value)\n@@ -0,0 +1,1 @@\n+new\n\n"
                         "4 pending values\n")
        # Folders named on the command line, each searched alone.
        only = review("--list", "golden/deep", cwd=self.root)
        self.assertTrue(only.stdout.startswith(b"golden/deep/b.stderr (new golden file"), only.stdout)
        self.assertIn(b"\n1 pending value\n", only.stdout)

        nothing = review("--list", cwd=self.root / "build")
        self.assertEqual((nothing.returncode, nothing.stdout), (1, nothing.stdout))  # its own folder is searched
        empty = self.root / "empty"
        empty.mkdir()
        none = review("--list", cwd=empty)
        self.assertEqual((none.returncode, none.stdout, none.stderr), (0, b"no pending values\n", b""))

    def test_accept_all_replaces_golden_files_keeping_their_mode_and_gives_new_ones_0644_less_the_umask(self):
        self.three_changes()
        (self.root / "golden/a.stdout").chmod(0o600)
        (self.root / "golden/c.exitcode").chmod(0o755)
        accepted = review("--accept-all", cwd=self.root, preexec_fn=lambda: os.umask(0o042))
        self.assertEqual((accepted.returncode, accepted.stderr), (0, b""), accepted.stdout)
        self.assertEqual(accepted.stdout, b"accepted golden/a.stdout\naccepted golden/c.exitcode\n"
                                          b"accepted golden/deep/b.stderr\naccepted 3, rejected 0, skipped 0\n")
        self.assertEqual((self.root / "golden/a.stdout").read_text(), "2 lines, 3 words: total\n")
        self.assertEqual((self.root / "golden/c.exitcode").read_text(), "1\n")
        self.assertEqual((self.root / "golden/deep/b.stderr").read_text(), "new\n")
        modes = {name: stat.S_IMODE((self.root / "golden" / name).stat().st_mode)
                 for name in ("a.stdout", "c.exitcode", "deep/b.stderr")}
        self.assertEqual(modes, {"a.stdout": 0o600, "c.exitcode": 0o755, "deep/b.stderr": 0o604})
        self.assertEqual(sorted(p.name for p in self.root.rglob("*") if p.is_file()),
                         ["a.stdout", "b.stderr", "c.exitcode"])

    def test_reject_all_removes_the_pending_files_and_leaves_the_golden_files(self):
        self.three_changes()
        rejected = review("--reject-all", "golden", cwd=self.root)
        self.assertEqual((rejected.returncode, rejected.stderr), (0, b""))
        self.assertEqual(rejected.stdout.splitlines()[-1], b"accepted 0, rejected 3, skipped 0")
        self.assertEqual((self.root / "golden/a.stdout").read_text(), "2 lines, 4 words: total\n")
        self.assertFalse((self.root / "golden/deep/b.stderr").exists())
        self.assertEqual(list(self.root.rglob("*.pending")), [])

    def test_from_a_folder_of_artefacts_reviews_nested_paths_against_the_project_root(self):
        artefacts, project = self.root / "artefacts", self.root / "project"
        write(artefacts / "tests/golden/kivo/run.stdout.pending", "after\n")
        write(artefacts / "src/lib/parse_test.cpp.pending", "int main() {}\n")
        write(project / "tests/golden/kivo/run.stdout", "before\n")
        listed = review("--list", "--from", str(artefacts), "--root", str(project), cwd=self.root)
        self.assertEqual(listed.returncode, 1, listed.stderr)
        self.assertEqual(listed.stdout.decode(),
                         "src/lib/parse_test.cpp (new golden file, + pending value)\n@@ -0,0 +1,1 @@\n"
                         "+int main() {}\n\n"
                         "tests/golden/kivo/run.stdout (- golden file, + pending value)\n@@ -1,1 +1,1 @@\n"
                         "-before\n+after\n\n2 pending values\n")
        # The root defaults to the current folder.
        accepted = review("--accept-all", f"--from={artefacts}", cwd=project)
        self.assertEqual((accepted.returncode, accepted.stderr), (0, b""))
        self.assertEqual((project / "tests/golden/kivo/run.stdout").read_text(), "after\n")
        self.assertEqual((project / "src/lib/parse_test.cpp").read_text(), "int main() {}\n")
        self.assertEqual(list(artefacts.rglob("*.pending")), [])

    def test_a_golden_file_that_cannot_be_written_is_named_and_nothing_changes(self):
        # Run as an ordinary user (nobody, when the tests run as root, whom
        # permissions would not stop).
        as_user = {}
        if os.geteuid() == 0:
            as_user = {"preexec_fn": lambda: (os.setgid(65534), os.setuid(65534))}
            self.root.chmod(0o755)
        locked = self.root / "locked"
        write(locked / "a.stdout", "old\n")
        write(locked / "a.stdout.pending", "new\n")
        write(self.root / "file", "a file, not a folder\n")
        write(self.root / "open/under_file.pending", "x\n")
        if as_user:
            subprocess.run(["chown", "-R", "65534:65534", str(self.root)], check=True)
        locked.chmod(0o555)
        self.addCleanup(locked.chmod, 0o755)
        cases = [
            ("locked", locked / "a.stdout",
             f"golden-review: cannot write {locked}/a.stdout: os error 13 (PermissionDenied): Permission denied\n"),
        ]
        for folder, golden, message in cases:
            with self.subTest(folder=folder):
                result = review("--accept-all", str(self.root / folder), cwd=self.root, **as_user)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertEqual(result.stderr.decode(), message)
                self.assertEqual(result.stdout.splitlines()[-1], b"accepted 0, rejected 0, skipped 0, failed 1")
                self.assertEqual(golden.read_text(), "old\n")
                self.assertEqual(sorted(p.name for p in locked.iterdir()), ["a.stdout", "a.stdout.pending"])
        # A golden file under a plain file: its folder cannot be made.
        moved = review("--accept-all", "--from", str(self.root / "open"), "--root", str(self.root / "file"),
                       cwd=self.root, **as_user)
        self.assertEqual(moved.returncode, 2)
        self.assertEqual(moved.stderr.decode(), f"golden-review: cannot make folder {self.root}/file: "
                                                "os error 17 (AlreadyExists): File exists\n")
        self.assertTrue((self.root / "open/under_file.pending").exists())

    def test_bad_command_lines_exit_2_with_the_reason(self):
        rows = [
            (["--bogus"], "unknown option --bogus"),
            (["--list", "--accept-all"], "options --list and --accept-all cannot be used together"),
            (["--root", "x"], "option --root needs --from"),
            (["--from", "a", "b"], "folders cannot be given with --from"),
            (["--from"], "option --from needs a value"),
            (["--color=blue"], "argument for --color must be auto, always, or never (was blue)"),
            (["--list=yes"], "option --list takes no value"),
            (["--list", "absent"], "cannot read folder absent: os error 2 (NotFound): No such file or directory"),
        ]
        for args, message in rows:
            with self.subTest(args=args):
                result = review(*args, cwd=self.root)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.decode().startswith(f"golden-review: {message}\n"), result.stderr)
                self.assertEqual(result.stdout, b"")
        helped = review("--help", cwd=self.root)
        self.assertEqual(helped.returncode, 0)
        self.assertIn(b"Usage: golden-review [OPTIONS] [FOLDER...]", helped.stdout)
        # Asking needs a terminal to ask on.
        self.three_changes()
        piped = review(cwd=self.root, stdin=subprocess.DEVNULL)
        self.assertEqual(piped.returncode, 2)
        self.assertIn(b"standard input is not a terminal", piped.stderr)
        self.assertEqual(len(list(self.root.rglob("*.pending"))), 3)

    def test_colour_on_a_terminal_or_when_asked_and_plain_bytes_through_a_pipe(self):
        self.three_changes()
        plain = review("--list", cwd=self.root)
        self.assertNotIn(ESC, plain.stdout)
        coloured = review("--list", "--color=always", cwd=self.root)
        # Red and green lines, the changed words in reverse video.
        self.assertIn(b"\x1b[31m-2 lines, \x1b[7m4", coloured.stdout)
        self.assertIn(b"\x1b[32m+2 lines, \x1b[7m3", coloured.stdout)
        self.assertEqual(review("--list", "--color=always", cwd=self.root, env=clean_env(TERM="dumb")).stdout,
                         plain.stdout)
        for env, colour in ((clean_env(), True), (clean_env(NO_COLOR="1"), False)):
            with self.subTest(colour=colour):
                session = PtySession(self.root, env, ["--list"])
                status, _ = session.finish()
                self.assertEqual(status, 1)
                self.assertEqual(ESC in session.output, colour, session.output)

    def test_a_session_in_a_terminal_accepts_rejects_and_skips_and_restores_the_terminal(self):
        self.three_changes()
        session = PtySession(self.root, clean_env())
        session.answer([b"a", b"x", b"r", b"s"])
        status, after = session.finish()
        screen = session.output.replace(b"\r\n", b"\n")
        self.assertEqual(status, 1, screen)  # one value skipped is left
        self.assertIn(ESC + b"[31m", screen)
        self.assertIn(b"[1/3] ", screen)
        self.assertIn(b"(press a, r, s or q) ", screen)
        self.assertIn(b"accepted golden/a.stdout\n", screen)
        self.assertIn(b"rejected golden/c.exitcode\n", screen)
        self.assertTrue(screen.endswith(b"accepted 1, rejected 1, skipped 1\n"), screen[-200:])
        self.assertEqual((self.root / "golden/a.stdout").read_text(), "2 lines, 3 words: total\n")
        self.assertEqual((self.root / "golden/c.exitcode").read_text(), "0\n")
        self.assertEqual(sorted(p.name for p in self.root.rglob("*.pending")), ["b.stderr.pending"])
        self.assertEqual(after, session.before)

    def test_quitting_leaves_the_rest_and_signals_restore_the_terminal_before_they_act(self):
        self.three_changes()
        session = PtySession(self.root, clean_env(NO_COLOR="1"))
        session.answer([b"r", b"q"])
        status, after = session.finish()
        self.assertEqual(status, 1)
        self.assertNotIn(ESC, session.output)
        self.assertTrue(session.output.endswith(b"accepted 0, rejected 1, skipped 0, not reviewed 2\r\n"),
                        session.output[-200:])
        self.assertEqual(after, session.before)
        self.assertEqual(len(list(self.root.rglob("*.pending"))), 2)

        for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=ending.name):
                session = PtySession(self.root, clean_env())
                session.read_until(lambda out: PROMPT in out)
                self.assertNotEqual(termios.tcgetattr(session.slave)[3] & termios.ECHO,
                                    session.before[3] & termios.ECHO)
                session.process.send_signal(ending)
                status, after = session.finish()
                self.assertEqual(status, -ending)
                self.assertEqual(after, session.before)

        # A stop gives the terminal back; continuing takes key mode again. (A
        # group of its own in this session: the stop of an orphaned group
        # would be ignored.)
        session = PtySession(self.root, clean_env(), preexec_fn=os.setpgrp)
        session.read_until(lambda out: PROMPT in out)
        session.process.send_signal(signal.SIGTSTP)
        _, stopped = os.waitpid(session.process.pid, os.WUNTRACED)
        self.assertTrue(os.WIFSTOPPED(stopped))
        self.assertEqual(termios.tcgetattr(session.slave), session.before)
        session.process.send_signal(signal.SIGCONT)
        deadline = time.monotonic() + 10
        while termios.tcgetattr(session.slave)[3] & termios.ECHO and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(termios.tcgetattr(session.slave)[3] & termios.ECHO)
        os.write(session.master, b"q")
        status, after = session.finish()
        self.assertEqual((status, after), (1, session.before))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--review", type=Path, required=True, help="the golden-review executable")
    ARGS, rest = parser.parse_known_args()
    ARGS.review = ARGS.review.resolve()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
