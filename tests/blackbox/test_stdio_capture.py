#!/usr/bin/env python3
"""Black-box tests of output that cases print with C stdio (printf, puts,
fwrite to stdout, fprintf to stderr): captured per case like std::cout and
std::cerr, so it reaches the pretty, JSON and JUnit reports only as the case's
output, never the middle of the report; with capture off it is printed where
the case runs, between its label and its outcome in a serial run."""

import signal
import unittest
import xml.etree.ElementTree as ET

import blackbox_support as bb

CASES = ["stdio_one", "stdio_two"]
ROUNDS = 40


def stdout_part(tag):
    """What the misuse case `stdio_<tag>` writes to standard output."""
    rounds = "".join(f"{tag} printf {i}\n{tag}\n{tag} fwrite\n{tag} cout\n" for i in range(ROUNDS))
    return rounds + f"{tag} end"


def captured_part(tag):
    """What the case prints, both streams in the order it printed them, up to
    the failure report that the runner adds."""
    rounds = "".join(f"{tag} printf {i}\n{tag}\n{tag} fwrite\n{tag} cout\n{tag} fprintf stderr {i}\n"
                     for i in range(ROUNDS))
    return rounds + f"{tag} end\nthread 'stdio_{tag}' "


def run_cases(*args):
    # Two cases at once: each must capture only what its own thread printed.
    return bb.run("misuse", "--test-threads", "2", *args, "--exact", *CASES)


class Captured(unittest.TestCase):
    def test_pretty_shows_each_case_output_in_its_section_only(self):
        result = run_cases()
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertNotIn(b"fprintf stderr", result.stderr)
        text = result.stdout.decode("utf-8")
        for tag in ("one", "two"):
            section = f"---- stdio_{tag} stdout ----\n{captured_part(tag)}"
            self.assertEqual(text.count(section), 1, text)
            text = text.replace(section, "")
        self.assertNotIn("printf", text)
        self.assertNotIn("fwrite", text)

    def test_json_stream_parses_and_carries_the_output(self):
        result = run_cases("--format", "json")
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertNotIn(b"fprintf stderr", result.stderr)
        events = [dict(pairs) for pairs in bb.json_lines(self, result.stdout)]
        self.assertTrue(all("type" in event for event in events), events)
        outputs = {e["name"]: e.get("stdout", "") for e in events if e["type"] == "test" and e["event"] == "failed"}
        self.assertEqual(sorted(outputs), CASES)
        for tag in ("one", "two"):
            self.assertTrue(outputs[f"stdio_{tag}"].startswith(captured_part(tag)), outputs[f"stdio_{tag}"][:300])

    def test_junit_document_is_well_formed_with_the_output_in_system_out(self):
        result = run_cases("--format", "junit")
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertNotIn(b"fprintf stderr", result.stderr)
        self.assertTrue(result.stdout.startswith(b'<?xml version="1.0" encoding="UTF-8"?><testsuites>'),
                        result.stdout[:300])
        suite = ET.fromstring(result.stdout).find("testsuite")
        outputs = {case.get("name"): case.find("system-out").text for case in suite.findall("testcase")}
        self.assertEqual(sorted(outputs), CASES)
        for tag in ("one", "two"):
            self.assertTrue(outputs[f"stdio_{tag}"].startswith(captured_part(tag)), outputs[f"stdio_{tag}"][:300])


PAST_THE_CAPTURE = [b"past the capture: a thread's cout\n", b"past the capture: a thread's printf\n",
                    b"past the capture: a raw write\n", b"past the capture: a child process\n"]


class PastTheCapture(unittest.TestCase):
    """Output that the capture cannot take (a thread the case started, a raw
    write, a child process) goes to standard error when standard output
    carries a JSON or JUnit report, and nowhere else."""

    def run_past(self, *args):
        result = bb.run("misuse", "--test-threads", "1", *args, "--exact", "prints_past_the_capture", "behaves")
        self.assertEqual(result.returncode, 0, result.stderr)
        for text in PAST_THE_CAPTURE:
            self.assertNotIn(text, result.stdout)
            self.assertEqual(result.stderr.count(text), 1, result.stderr)
        return result

    def test_json_stream_stays_whole(self):
        for show in [[], ["--show-output"]]:
            with self.subTest(show=show):
                result = self.run_past("--format", "json", *show)
                results = {e["name"]: e for e in map(dict, bb.json_lines(self, result.stdout))
                           if e["type"] == "test" and e["event"] == "ok"}
                self.assertEqual(sorted(results), ["behaves", "prints_past_the_capture"])
                if show:
                    self.assertEqual(results["prints_past_the_capture"]["stdout"], "captured\n")

    def test_junit_document_stays_whole(self):
        result = self.run_past("--format", "junit")
        self.assertTrue(result.stdout.startswith(b'<?xml version="1.0" encoding="UTF-8"?><testsuites>'),
                        result.stdout[:300])
        suite = ET.fromstring(result.stdout).find("testsuite")
        self.assertEqual(sorted(case.get("name") for case in suite.findall("testcase")),
                         ["behaves", "prints_past_the_capture"])

    def test_console_reports_keep_it_on_standard_output(self):
        for args in [[], ["--format", "terse"]]:
            with self.subTest(args=args):
                result = bb.run("misuse", "--test-threads", "1", *args, "--exact", "prints_past_the_capture")
                self.assertEqual(result.returncode, 0, result.stderr)
                for text in PAST_THE_CAPTURE:
                    self.assertIn(text, result.stdout)
                self.assertEqual(result.stderr, b"")

    def test_what_the_rules_print_stays_on_standard_output(self):
        # With capture off a case prints where it runs, JSON report or not.
        result = bb.run("misuse", "--nocapture", "--format", "json", "--exact", "behaves")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"behaving\n", result.stdout)
        self.assertEqual(result.stderr, b"")
        # The output captured before a termination precedes its report.
        result = bb.run("misuse", "--format", "json", "--exact", "terminates")
        self.assertEqual(result.returncode, -signal.SIGABRT, result.stderr)
        self.assertTrue(result.stdout.endswith(b' }\nbefore the end\n'), result.stdout)
        self.assertTrue(result.stderr.startswith(b"terminate called after throwing"), result.stderr)


class NotCaptured(unittest.TestCase):
    def test_serial_output_stands_between_label_and_outcome(self):
        result = bb.run("misuse", "--nocapture", "--test-threads", "1", "--exact", "stdio_one")
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn(f"test stdio_one ... {stdout_part('one')}FAILED\n".encode(), result.stdout)
        expected_err = "".join(f"one fprintf stderr {i}\n" for i in range(ROUNDS))
        self.assertTrue(result.stderr.startswith(expected_err.encode()), result.stderr[:300])


if __name__ == "__main__":
    bb.main()
