#!/usr/bin/env python3
"""Black-box tests of the JSON event report: listings and runs line by line,
member orders, captured output as the cases printed it, and the stream
checked event by event against the pretty report of the same cases."""

import re
import unittest

import blackbox_support as bb
from blackbox_support import SECONDS, golden_names, json_lines, run

# Member orders: the fixed members of each line form, then its optional
# members in order (alternatives in a tuple).
FORMS = {
    ("suite", "discovery"): (["type", "event"], []),
    ("test", "discovered"): (["type", "event", "name", "ignore", "ignore_message", "source_path", "start_line",
                              "start_col", "end_line", "end_col"], []),
    ("suite", "completed"): (["type", "event", "tests", "benchmarks", "total", "ignored"], []),
    ("suite", "started"): (["type", "event", "test_count"], ["shuffle_seed"]),
    ("test", "started"): (["type", "event", "name"], []),
    ("test", "timeout"): (["type", "event", "name"], []),
    ("test", "result"): (["type", "name", "event"], ["exec_time", "stdout", ("message", "reason")]),
    ("suite", "finish"): (["type", "event", "passed", "failed", "ignored", "measured", "filtered_out"],
                          ["exec_time"]),
}


def form_of(pairs):
    members = dict(pairs)
    if pairs[1][0] == "name":
        return ("test", "result")
    if members["type"] == "suite" and members["event"] in ("ok", "failed"):
        return ("suite", "finish")
    return (members["type"], members["event"])


class JsonCase(unittest.TestCase):
    def stream(self, stdout):
        """Parses every line and checks its members against its form."""
        lines = json_lines(self, stdout)
        for pairs in lines:
            fixed, optional = FORMS[form_of(pairs)]
            keys = [key for key, _ in pairs]
            self.assertEqual(keys[:len(fixed)], fixed, pairs)
            rest = keys[len(fixed):]
            for member in optional:
                choices = member if isinstance(member, tuple) else (member,)
                if rest and rest[0] in choices:
                    rest.pop(0)
            self.assertEqual(rest, [], pairs)
        return [dict(pairs) for pairs in lines]


class Listing(JsonCase):
    def test_golden_listing_byte_for_byte(self):
        result = run("golden", "--list", "--format", "json")
        self.assertEqual(result.returncode, 0, result.stderr)
        events = self.stream(result.stdout)
        lines = result.stdout.decode().split("\n")
        self.assertEqual(lines[0], '{ "type": "suite", "event": "discovery" }')
        self.assertEqual([e.get("name") for e in events[1:-1]], golden_names())
        for line, e in zip(lines[1:-2], events[1:-1]):
            self.assertEqual(line, (
                f'{{ "type": "test", "event": "discovered", "name": "{e["name"]}", "ignore": false, '
                f'"ignore_message": "", "source_path": "tests\\\\golden_kivo", "start_line": {e["start_line"]}, '
                f'"start_col": 4, "end_line": {e["start_line"]}, "end_col": {4 + len(e["name"])} }}'))
        self.assertEqual(lines[-2:], [
            '{ "type": "suite", "event": "completed", "tests": 9, "benchmarks": 0, "total": 9, "ignored": 0 }', ""])

    def test_ignored_rows_in_a_listing(self):
        result = run("sample", "--list", "--format", "json", "ignored")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.stream(result.stdout)
        self.assertEqual(result.stdout.decode(), "".join(line + "\n" for line in [
            '{ "type": "suite", "event": "discovery" }',
            '{ "type": "test", "event": "discovered", "name": "ignored_case", "ignore": true, '
            '"ignore_message": "needs a network", "source_path": "sample\\\\cases", "start_line": 35, '
            '"start_col": 4, "end_line": 35, "end_col": 16 }',
            '{ "type": "test", "event": "discovered", "name": "ignored_quiet_case", "ignore": true, '
            '"ignore_message": "", "source_path": "sample\\\\cases", "start_line": 40, '
            '"start_col": 4, "end_line": 40, "end_col": 22 }',
            '{ "type": "suite", "event": "completed", "tests": 2, "benchmarks": 0, "total": 2, "ignored": 2 }',
        ]))


class Run(JsonCase):
    def test_serial_run_byte_for_byte(self):
        result = run("sample", "--format", "json", "--test-threads", "1", "--show-output", "--exact",
                     "config::tests::parses", "ok_case", "ignored_case", "ignored_quiet_case")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.stream(result.stdout)
        expected = "".join(line + "\n" for line in [
            '{ "type": "suite", "event": "started", "test_count": 4 }',
            '{ "type": "test", "event": "started", "name": "config::tests::parses" }',
            '{ "type": "test", "name": "config::tests::parses", "event": "ok" }',
            '{ "type": "test", "event": "started", "name": "ignored_case" }',
            '{ "type": "test", "name": "ignored_case", "event": "ignored", "message": "needs a network" }',
            '{ "type": "test", "event": "started", "name": "ignored_quiet_case" }',
            '{ "type": "test", "name": "ignored_quiet_case", "event": "ignored" }',
            '{ "type": "test", "event": "started", "name": "ok_case" }',
            '{ "type": "test", "name": "ok_case", "event": "ok", "stdout": "quiet success\\n" }',
            '{ "type": "suite", "event": "ok", "passed": 2, "failed": 0, "ignored": 2, "measured": 0, '
            '"filtered_out": 6, "exec_time": SECONDS }',
        ])
        self.assertRegex(result.stdout.decode(), "^" + re.escape(expected).replace("SECONDS", SECONDS) + "$")

    def test_failing_cases_carry_their_output_and_message(self):
        result = run("sample", "--format", "json", "--test-threads", "1", "--report-time", "--shuffle-seed", "42",
                     "--exact", "colour_fail_case", "message_case")
        self.assertEqual(result.returncode, 101, result.stderr)
        events = self.stream(result.stdout)
        raw = result.stdout.decode().split("\n")
        self.assertTrue(raw[0].endswith('"test_count": 2, "shuffle_seed": 42 }'), raw[0])
        results = {e["name"]: e for e in events if form_of(list(e.items())) == ("test", "result")}
        colour = results["colour_fail_case"]
        self.assertEqual(colour["event"], "failed")
        self.assertRegex(
            colour["stdout"],
            "^" + re.escape(
                "\x1b[31mred words\x1b[0m\ncdata ]]> and <?pi?> & \"quotes\"\n"
                "bell\a nul\0 tab\t invalid \ufffd nonchar \ufffe letter \u00e9\n\n"
                "\nthread 'colour_fail_case' (ID) failed at sample\\cases:21:5:\n"
                "coloured \x1b[1mfailure\x1b[0m\n").replace(r"\(ID\)", r"\(\d+\)"))
        self.assertNotIn("message", colour)
        message = results["message_case"]
        self.assertEqual(message["message"],
                         'panic did not contain expected string\n      panic message: "other \\"words\\""\n'
                         ' expected substring: "expected words"')
        self.assertTrue(message["stdout"].startswith("message case output\n"), message["stdout"])
        for line in raw:
            if '"name": "colour_fail_case", "event"' in line or '"name": "message_case", "event"' in line:
                self.assertRegex(line, r'"event": "failed", "exec_time": ' + SECONDS + ', "stdout": ')
        colour_line = next(line for line in raw if '"name": "colour_fail_case", "event"' in line)
        self.assertIn('"stdout": "\\u001b[31mred words\\u001b[0m\\n', colour_line)
        self.assertIn("nul\\u0000 tab\\t", colour_line)


# A pretty result line: name, optional mode, outcome word and ignore message.
PRETTY_RESULT = re.compile(
    r"^test (.+?)(?: - (?:should panic|compile fail|compile))? \.\.\. (ok|FAILED|ignored)(?:, (.*))?$")
PRETTY_SUMMARY = re.compile(
    r"^test result: (ok|FAILED)\. (\d+) passed; (\d+) failed; (\d+) ignored; (\d+) measured; (\d+) filtered out")


class AgainstPretty(JsonCase):
    def check_same_run(self, threads):
        args = ["--test-threads", threads, "--skip", "overflow"]
        pretty = run("sample", *args)
        json_run = run("sample", "--format", "json", *args)
        self.assertEqual(pretty.returncode, json_run.returncode)
        events = self.stream(json_run.stdout)

        pretty_results, pretty_counts, failure_names = [], None, []
        lines = pretty.stdout.decode().split("\n")
        for i, line in enumerate(lines):
            if m := PRETTY_RESULT.match(line):
                word = {"ok": "ok", "FAILED": "failed", "ignored": "ignored"}[m.group(2)]
                pretty_results.append((m.group(1), word, m.group(3)))
            elif m := PRETTY_SUMMARY.match(line):
                pretty_counts = ("ok" if m.group(1) == "ok" else "failed", *map(int, m.group(2, 3, 4, 5, 6)))
            elif line == "failures:" and i + 1 < len(lines) and lines[i + 1].startswith("    "):
                failure_names = [n.strip() for n in lines[i + 1:] if n.startswith("    ")]

        json_results = [(e["name"], e["event"], e.get("message")) for e in events
                        if form_of(list(e.items())) == ("test", "result")]
        # Ignore messages are the same; the runner's failure message has no
        # place in the pretty result line.
        json_results = [(n, w, m if w == "ignored" else None) for n, w, m in json_results]
        started = [e["name"] for e in events if form_of(list(e.items())) == ("test", "started")]
        if threads == "1":
            self.assertEqual(json_results, pretty_results)
        else:
            self.assertEqual(sorted(json_results), sorted(pretty_results))
        self.assertEqual(sorted(started), sorted(n for n, _, _ in json_results))
        self.assertEqual(sorted(n for n, w, _ in json_results if w == "failed"), failure_names)
        finish = events[-1]
        self.assertEqual((finish["event"], finish["passed"], finish["failed"], finish["ignored"],
                          finish["measured"], finish["filtered_out"]), pretty_counts)
        self.assertEqual(events[0]["test_count"], len(json_results))

    def test_serial(self):
        self.check_same_run("1")

    def test_parallel(self):
        self.check_same_run("4")


if __name__ == "__main__":
    bb.main()
