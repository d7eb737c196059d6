#!/usr/bin/env python3
"""Black-box tests of the JUnit XML report: whole documents byte for byte
where their bytes are fixed, one line each, and the captured output read
back from the CDATA sections as the cases printed it, with the characters
that XML cannot carry replaced by U+FFFD."""

import re
import unittest
import xml.etree.ElementTree as ET

import blackbox_support as bb
from blackbox_support import SECONDS, golden_names, junit_run, run

DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'
THREAD_ID = re.compile(r"\((\d+)\) failed at")


def document(failures, tests, skipped, cases):
    return (f'{DECLARATION}<testsuites><testsuite name="test" package="test" id="0" errors="0" '
            f'failures="{failures}" tests="{tests}" skipped="{skipped}" >{cases}'
            '<system-out/><system-err/></testsuite></testsuites>\n')


def mended(text):
    """The text with every character that XML 1.0 forbids replaced by U+FFFD."""
    return "".join("\ufffd" if (ord(c) < 0x20 and c not in "\t\n\r") or c in "\ufffe\uffff" else c for c in text)


class JunitCase(unittest.TestCase):
    def junit(self, name, status):
        result = junit_run(name)
        self.assertEqual(result.returncode, status, result.stderr)
        text = result.stdout.decode("utf-8")
        self.assertEqual(text.count("\n"), 1)
        self.assertTrue(text.endswith("\n"))
        return text


class Documents(JunitCase):
    def test_all_pass(self):
        cases = "".join(f'<testcase classname="integration" name="{n}" time="0"/>' for n in golden_names())
        self.assertEqual(self.junit("all_pass", 0), document(0, 9, 0, cases))

    def test_empty_selection(self):
        self.assertEqual(self.junit("empty_selection", 0), document(0, 0, 0, ""))

    def test_ignored_cases_are_counted_as_skipped_only(self):
        self.assertEqual(self.junit("ignored", 0),
                         document(0, 3, 2, '<testcase classname="root" name="ok_case" time="0"/>'))

    def test_show_output(self):
        text = THREAD_ID.sub("(ID) failed at", self.junit("show_output", 101))
        self.assertEqual(text, document(1, 3, 0, (
            '<testcase classname="config::tests" name="parses" time="0"/>'
            '<testcase classname="root" name="fail_case" time="0"><failure type="assert"/><system-out>'
            "<![CDATA[before the check]]>&#xA;&#xA;<![CDATA[thread 'fail_case' (ID) failed at sample\\cases:7:9:]]>"
            "&#xA;<![CDATA[the value was 1]]>&#xA;<![CDATA[not 2]]>&#xA;<![CDATA[note: run with `BACKTRACE=1` "
            "environment variable to display a backtrace]]>&#xA;<![CDATA[]]></system-out></testcase>"
            '<testcase classname="root" name="ok_case" time="0"><system-out><![CDATA[quiet success]]>&#xA;'
            "<![CDATA[]]></system-out></testcase>")))

    def test_ensure_time(self):
        # Every case exceeds a critical time of 0 ms; its output is never shown.
        text = self.junit("ensure_time", 101)
        case = (r'<testcase classname="integration" name="(golden_[a-z_]+)" time="(' + SECONDS + r')">'
                r'<failure type="timeout"/></testcase>')
        pattern = re.escape(document(9, 9, 0, "CASES")).replace("CASES", "(?:" + case + "){9}")
        self.assertRegex(text, "^" + pattern + "$")
        found = re.findall(case, text)
        self.assertEqual(sorted(name for name, _ in found), golden_names())
        self.assertTrue(all(float(time) > 0 for _, time in found), found)


class FailingRun(JunitCase):
    def test_elements_and_output_read_back(self):
        text = self.junit("failing", 101)
        suite = ET.fromstring(text.encode()).find("testsuite")
        self.assertEqual((suite.get("failures"), suite.get("tests"), suite.get("skipped")), ("3", "4", "0"))
        cases = {c.get("name"): c for c in suite.findall("testcase")}
        self.assertEqual(list(cases), ["colour_fail_case", "fail_case", "message_case", "ok_case"])
        self.assertEqual([c.get("classname") for c in cases.values()], ["root"] * 4)
        self.assertIsNone(cases["ok_case"].find("system-out"))
        self.assertEqual(cases["message_case"].find("failure").get("message"),
                         'panic did not contain expected string\n      panic message: "other \\"words\\""\n'
                         ' expected substring: "expected words"')
        self.assertIn('<failure message="panic did not contain expected string&#xA;      panic message: '
                      '&quot;other \\&quot;words\\&quot;&quot;&#xA; expected substring: &quot;expected words&quot;" '
                      'type="assert"/>', text)
        colour_out = cases["colour_fail_case"].find("system-out").text
        self.assertTrue(colour_out.startswith(
            "\ufffd[31mred words\ufffd[0m\ncdata ]]> and <?pi?> & \"quotes\"\n"
            "bell\ufffd nul\ufffd tab\t invalid \ufffd nonchar \ufffd letter \u00e9\n\n"
            "\nthread 'colour_fail_case' ("), colour_out)
        self.assertIn("coloured \ufffd[1mfailure\ufffd[0m\n", colour_out)

        # The same cases in the JSON report give what each case printed.
        printed = run("sample", "--format", "json", *bb.JUNIT_RUNS["failing"][1])
        outputs = {}
        for pairs in bb.json_lines(self, printed.stdout):
            event = dict(pairs)
            if "stdout" in event:
                outputs[event["name"]] = THREAD_ID.sub("(ID) failed at", event["stdout"])
        self.assertEqual(sorted(outputs), ["colour_fail_case", "fail_case", "message_case"])
        for name, output in outputs.items():
            read_back = THREAD_ID.sub("(ID) failed at", cases[name].find("system-out").text)
            self.assertEqual(read_back, mended(output), name)


if __name__ == "__main__":
    bb.main()
