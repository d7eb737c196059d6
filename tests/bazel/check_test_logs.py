#!/usr/bin/env python3
"""Reads the test logs of a `bazel test` run of the workspace beside this
script and checks what the runner did under the test protocol:

  shards LOGS BINARY          each shard of example_cases ran a disjoint share,
                              the shares cover every case the binary lists, each
                              shard's test.xml is well formed (xmllint) and lists
                              exactly its cases that were not ignored, and each
                              shard left its shard status file
  filtered LOGS BINARY TEXT   the shares cover exactly the cases whose names
                              hold TEXT
  exited LOGS                 exits_early left the premature-exit file
  failed LOGS                 failing_cases reported its failing case

Prints the shares it saw; exits non-zero with a message on the first fault."""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

SHARDS = 3
RESULT = re.compile(r"^test (\S+) \.\.\. (\S+)", re.M)


def fail(message):
    sys.exit(f"check_test_logs: {message}")


def listed(binary):
    """Every case of the test binary, from its listing (which ignores the
    shard variables)."""
    listing = subprocess.run([binary, "--list", "--format", "terse"], stdout=subprocess.PIPE, check=True, text=True)
    return sorted(line.rsplit(": ", 1)[0] for line in listing.stdout.splitlines())


def read(path):
    with open(path, encoding="utf-8") as text:
        return text.read()


def shares(logs):
    """For each shard: the (name, result word) pairs its log reports."""
    found = []
    for number in range(1, SHARDS + 1):
        folder = os.path.join(logs, "example_cases", f"shard_{number}_of_{SHARDS}")
        found.append((folder, RESULT.findall(read(os.path.join(folder, "test.log")))))
    return found


def xml_names(path):
    """The case names of a JUnit document, rebuilt from class and name."""
    result = subprocess.run(["xmllint", "--noout", path], stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        fail(f"xmllint rejects {path}: {result.stderr}")
    suite = ET.parse(path).getroot().find("testsuite")
    names = []
    for case in suite.iter("testcase"):
        class_name, name = case.get("classname"), case.get("name")
        names.append(name if class_name == "root" else f"{class_name}::{name}")
    return sorted(names)


def check_cover(logs, expected):
    every = []
    for number, (folder, results) in enumerate(shares(logs), start=1):
        names = sorted(name for name, _ in results)
        print(f"shard {number} of {SHARDS}: {', '.join(names) or '(none)'}")
        if not names:
            fail(f"shard {number} ran no case")
        ran = sorted(name for name, word in results if word != "ignored,")
        if xml_names(os.path.join(folder, "test.xml")) != ran:
            fail(f"the test.xml of shard {number} does not list exactly its cases that ran: {ran}")
        if not os.path.isfile(os.path.join(folder, "test.shard")):
            fail(f"shard {number} left no shard status file")
        every += names
    if sorted(every) != expected:
        fail(f"the shares are not disjoint or do not cover the cases: {sorted(every)} against {expected}")


def main(argv):
    command, logs = argv[1], argv[2]
    if command == "shards":
        check_cover(logs, listed(argv[3]))
    elif command == "filtered":
        check_cover(logs, [name for name in listed(argv[3]) if argv[4] in name])
    elif command == "exited":
        if not os.path.isfile(os.path.join(logs, "exits_early", "test.exited_prematurely")):
            fail("exits_early left no premature-exit file")
        print("exits_early: premature-exit file left")
    elif command == "failed":
        log = read(os.path.join(logs, "failing_cases", "test.log"))
        if "test fails_when_asked ... FAILED" not in log:
            fail("failing_cases did not report fails_when_asked as failed")
        print("failing_cases: fails_when_asked failed the test")
    else:
        fail(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
