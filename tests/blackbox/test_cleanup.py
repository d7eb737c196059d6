#!/usr/bin/env python3
"""Black-box tests that a run leaves nothing behind however it ends: an
interrupt by signal (also a second one, and one while the report stream is
stalled), fail-fast with cases still running, an output error in the middle
of a run, and a normal run whose tool leaves a background process. The tool
is a fake that keeps running and notes the process ids of itself and of a
child in a directory; the homes go to a private temporary directory."""

import argparse
import fcntl
import os
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

# The fake tools live in the source tree, whatever root the build gives the cases.
FAKE_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden_kivo", "fake_tools")

ARGS = None
# Cases that run the tool named by KIVO_BINARY directly, in table order;
# the fake tool keeps running for all but golden_setup.
DIRECT = ["golden_list_empty", "golden_setup", "golden_stop_all", "golden_unknown_cmd"]
SLOW = ["golden_list_empty", "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"]
# The signals with which a job is ended.
ENDING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
          signal.SIGALRM)
F_GETPIPE_SZ = 1032


def default_signals():
    # A runner started with a signal ignored keeps it ignored; the tests
    # start it as a shell would start a foreground job. SIGQUIT leaves no
    # core file behind.
    for number in ENDING:
        signal.signal(number, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def running(pid):
    """Whether `pid` runs; a zombie left to a parent that does not reap it
    does not count."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


class Scratch:
    """A private temporary directory for the homes and one for the notes."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.homes = os.path.join(self.dir.name, "homes")
        self.pids = os.path.join(self.dir.name, "pids")
        os.mkdir(self.homes)
        os.mkdir(self.pids)

    def env(self, tool="slow.sh", **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("TEST_") and k not in ("UNSTABLE_BOOTSTRAP", "BACKTRACE")}
        env.update(KIVO_BINARY=os.path.join(FAKE_TOOLS, tool),
                   TMPDIR=self.homes, FAKE_TOOL_PIDS=self.pids, **extra)
        return env

    def noted(self):
        return [int(name) for name in os.listdir(self.pids) if name.isdigit()]

    def wait_for_sigterm(self, runner):
        """Waits until a tool notes that a SIGTERM reached it."""
        deadline = time.monotonic() + 60
        while not any(name.startswith("term-") for name in os.listdir(self.pids)):
            if runner.poll() is not None or time.monotonic() > deadline:
                runner.kill()
                raise AssertionError(f"no tool noted a SIGTERM: {runner.communicate()}")
            time.sleep(0.01)

    def wait_for_tools(self, count, runner):
        deadline = time.monotonic() + 60
        while len(self.noted()) < count:
            if runner.poll() is not None or time.monotonic() > deadline:
                runner.kill()
                raise AssertionError(f"the tools did not start: {runner.communicate()}")
            time.sleep(0.02)

    def close(self):
        for pid in self.noted():
            if running(pid):
                os.kill(pid, signal.SIGKILL)
        self.dir.cleanup()


class NothingLeftBehind(unittest.TestCase):
    def new_scratch(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.close)

    def setUp(self):
        self.new_scratch()

    def assert_nothing_left(self, homes=True):
        if homes:
            self.assertEqual(os.listdir(self.scratch.homes), [], "homes left in the temporary directory")
        deadline = time.monotonic() + 10
        while any(running(pid) for pid in self.scratch.noted()) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual([pid for pid in self.scratch.noted() if running(pid)], [], "tool processes left")

    def test_interrupt_by_signal(self):
        rows = [(number, threads) for number in ENDING for threads in (1, 4)]
        for number, threads in rows:
            cases = SLOW[:2] if threads == 1 else SLOW
            with self.subTest(signal=number.name, threads=threads):
                self.new_scratch()
                runner = subprocess.Popen(
                    [ARGS.golden, "--test-threads", str(threads), "--exact", *cases],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.scratch.env(),
                    preexec_fn=default_signals)
                # Each running tool notes itself and its child.
                self.scratch.wait_for_tools(2 * min(threads, len(cases)), runner)
                runner.send_signal(number)
                out, err = runner.communicate(timeout=60)
                self.assertEqual(runner.returncode, -number, err)
                self.assertTrue(out.startswith(f"\nrunning {len(cases)} tests\n".encode()), out)
                self.assertEqual(err, b"")
                self.assert_nothing_left()

    def test_second_interrupt_kills_the_tools_at_once(self):
        # The tools outlast SIGTERM, so the clean-up of the first interrupt
        # waits its grace; the second interrupt comes during that wait.
        runner = subprocess.Popen(
            [ARGS.golden, "--test-threads", "4", "--exact", *SLOW],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.scratch.env("stubborn.sh"),
            preexec_fn=default_signals)
        self.scratch.wait_for_tools(8, runner)
        runner.send_signal(signal.SIGINT)
        self.scratch.wait_for_sigterm(runner)
        runner.send_signal(signal.SIGINT)
        out, err = runner.communicate(timeout=60)
        self.assertEqual(runner.returncode, -signal.SIGINT, err)
        self.assertEqual(err, b"")
        # The end at once still removes the homes, and their lock files.
        self.assert_nothing_left()

    def test_killed_runner_leaves_no_tool_and_the_next_run_removes_its_homes(self):
        runner = subprocess.Popen(
            [ARGS.golden, "--test-threads", "4", "--exact", *SLOW],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.scratch.env(),
            preexec_fn=default_signals)
        self.scratch.wait_for_tools(8, runner)
        runner.kill()
        runner.wait()
        deadline = time.monotonic() + 2
        while any(running(pid) for pid in self.scratch.noted()) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual([pid for pid in self.scratch.noted() if running(pid)], [],
                         "tools outlived the killed runner")
        left = os.listdir(self.scratch.homes)
        self.assertTrue(left, "the killed run left no home to remove")
        # A home of another program, named like the runner's but with no
        # lock file beside it, and one whose lock file is not a runner's.
        foreign = os.path.join(self.scratch.homes, ".tmpAbC123")
        os.mkdir(foreign)
        os.mkdir(os.path.join(self.scratch.homes, ".tmpXyZ789"))
        with open(os.path.join(self.scratch.homes, ".tmpXyZ789.lock"), "w") as f:
            f.write("another program's\n")
        result = subprocess.run(
            [ARGS.golden, "--exact", "golden_setup"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=self.scratch.env(), preexec_fn=default_signals, timeout=60)
        self.assertIn(b"test result: FAILED. 0 passed; 1 failed;", result.stdout)
        self.assertEqual(sorted(os.listdir(self.scratch.homes)), [".tmpAbC123", ".tmpXyZ789", ".tmpXyZ789.lock"])

    def test_interrupt_while_the_report_stream_is_stalled(self):
        # A failure message of 300,000 bytes fills the report pipe, which
        # nobody reads, and the runner blocks writing it: once the pipe holds
        # half its capacity, the rest of the message cannot fit.
        runner = subprocess.Popen(
            [ARGS.golden, "--test-threads", "1", "--exact", "golden_stop_nonexistent"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.scratch.env("loud_stderr.sh"),
            preexec_fn=default_signals)
        self.addCleanup(runner.stdout.close)
        self.addCleanup(runner.stderr.close)
        capacity = fcntl.fcntl(runner.stdout.fileno(), F_GETPIPE_SZ)
        deadline = time.monotonic() + 60
        while True:
            held = int.from_bytes(fcntl.ioctl(runner.stdout.fileno(), termios.FIONREAD, b"\0" * 4), "little")
            if held >= capacity // 2:
                break
            if runner.poll() is not None or time.monotonic() > deadline:
                runner.kill()
                self.fail(f"the report did not fill its pipe: {held} of {capacity} bytes")
            time.sleep(0.02)
        runner.send_signal(signal.SIGTERM)
        try:
            runner.wait(timeout=30)
        except subprocess.TimeoutExpired:
            runner.kill()
            runner.wait()
            self.fail("still running 30 s after SIGTERM")
        self.assertEqual(runner.returncode, -signal.SIGTERM)
        self.assert_nothing_left()

    def test_background_process_of_a_tool_ends_with_its_case(self):
        # The tool exits at once and leaves a process in its group that keeps
        # writing into the home; a normal run ends it before the home goes.
        for threads in (1, 4):
            with self.subTest(threads=threads):
                self.new_scratch()
                result = subprocess.run(
                    [ARGS.golden, "--test-threads", str(threads), "--exact", *SLOW],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.scratch.env("daemon.sh"),
                    preexec_fn=default_signals, timeout=100)
                self.assertIn(b"test result: FAILED. 1 passed; 3 failed;", result.stdout)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(len(self.scratch.noted()), len(SLOW))
                self.assert_nothing_left()

    def run_abandoning(self, *options, **env):
        # golden_setup fails as soon as the three other tools run (two notes
        # each); those cases are then still running.
        return subprocess.run(
            [ARGS.golden, *options, "--test-threads", "4", "--exact", *DIRECT],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=self.scratch.env(FAKE_TOOL_WAIT_FOR="6", **env), timeout=100)

    def test_fail_fast_with_cases_still_running(self):
        result = self.run_abandoning("-Z", "unstable-options", "--fail-fast", UNSTABLE_BOOTSTRAP="1")
        self.assertEqual(result.returncode, 101)
        pattern = (
            r"\nrunning 4 tests\ntest golden_setup \.\.\. FAILED\n\nfailures:\n\n"
            r"---- golden_setup stdout ----\n\n"
            r"thread 'golden_setup' \(\d+\) failed at tests\\golden_kivo:202:5:\n"
            r"setup stderr should contain 'READY:testid', got: \n"
            r"note: run with `BACKTRACE=1` environment variable to display a backtrace\n\n\n"
            r"failures:\n    golden_setup\n\n"
            r"test result: FAILED\. 0 passed; 1 failed; 0 ignored; 0 measured; 5 filtered out; finished in \d+\.\d\ds\n\n"
        )
        self.assertRegex(result.stdout.decode(), "^" + pattern + "$")
        self.assertEqual(result.stderr, b"")
        self.assertEqual(len(self.scratch.noted()), 6)
        self.assert_nothing_left()

    def test_output_error_with_cases_still_running(self):
        result = self.run_abandoning("--logfile", "/dev/full")
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stdout, b"warning: `--logfile` is deprecated\nrunning 4 tests\n")
        self.assertEqual(result.stderr,
                         b"error: io error when running tests: os error 28 (StorageFull): No space left on device\n")
        self.assertEqual(len(self.scratch.noted()), 6)
        self.assert_nothing_left()

    def test_homes_go_when_descriptors_run_short(self):
        # Four cases at once with twenty descriptors: tools fail to start and
        # homes cannot be removed at their case's end; the final clean-up
        # removes them, and no warning is told about a home that went.
        if "undefined" in os.environ.get("GOLDEN_SANITIZE", ""):
            # The undefined-behaviour sanitizer checks an object's type by
            # probing its memory through a pipe of its own; with no
            # descriptor free it takes a sound object for a broken one.
            self.skipTest("the undefined-behaviour sanitizer needs free descriptors for its type checks")

        def few_descriptors():
            default_signals()
            resource.setrlimit(resource.RLIMIT_NOFILE, (20, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))

        env = self.scratch.env()
        del env["KIVO_BINARY"]
        result = subprocess.run([ARGS.golden, "--test-threads", "4"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env, preexec_fn=few_descriptors, timeout=100)
        self.assertIn(result.returncode, (0, 101), result.stderr)
        self.assertIn(b"\ntest result: ", result.stdout)
        self.assertNotIn(b"could not remove", result.stderr)
        self.assert_nothing_left()

    def test_homes_go_when_memory_runs_short(self):
        # Tools that write 100 MiB to each stream, four at once, in 800 MB of
        # address space: a reader that runs out of memory leaves its stream
        # empty, the case goes on and fails its checks, and its home goes.
        if os.environ.get("GOLDEN_SANITIZE"):
            self.skipTest("the sanitizers reserve more address space than the limit allows")

        def little_memory():
            default_signals()
            resource.setrlimit(resource.RLIMIT_AS, (800_000 * 1024, resource.getrlimit(resource.RLIMIT_AS)[1]))

        env = self.scratch.env()
        env["KIVO_BINARY"] = os.path.join(FAKE_TOOLS, "big_output.py")
        result = subprocess.run([ARGS.golden, "--test-threads", "4"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env, preexec_fn=little_memory, timeout=300)
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertRegex(result.stdout, rb"\ntest result: FAILED\. \d passed; \d failed;")
        self.assertIn(b"\nthread 'golden_setup' ", result.stdout)
        self.assertEqual(result.stderr, b"")
        self.assert_nothing_left()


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
