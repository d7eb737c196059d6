"""Shared by the black-box report tests: the command line every script gets,
running an executable with a clean environment, reading the JSON stream,
and the JUnit runs that are checked byte for byte and against the schema."""

import argparse
import functools
import json
import os
import re
import subprocess
import sys
import unittest

# A script whose prerequisites are missing exits with this status; the test
# registration reports it as skipped.
SKIPPED = 77

ARGS = None
UNSTABLE = ["-Z", "unstable-options"]
SECONDS = r"(?:0|[1-9][0-9]*)(?:\.[0-9]*[1-9])?"


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("TEST_") and k not in ("KIVO_BINARY", "UNSTABLE_BOOTSTRAP", "BACKTRACE")}
    env["UNSTABLE_BOOTSTRAP"] = "1"
    env.update(extra)
    return env


def listed_names(executable):
    """The names of an executable's cases in table order, from its terse
    listing: the scripts take the golden names from the case table this way
    and never write them down."""
    result = subprocess.run([executable, "--list", "--format", "terse"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=clean_env(), timeout=300)
    if result.returncode != 0 or result.stderr:
        raise RuntimeError(f"listing {executable} failed ({result.returncode}): {result.stderr!r}")
    names = []
    for line in result.stdout.decode().splitlines():
        name, separator, kind = line.rpartition(": ")
        if not separator or kind not in ("test", "benchmark"):
            raise RuntimeError(f"not a listing line: {line!r}")
        names.append(name)
    return names


@functools.cache
def golden_names():
    """The golden cases' names in table order."""
    return listed_names(ARGS.golden)


def program(which):
    return {"golden": ARGS.golden, "sample": ARGS.sample, "misuse": ARGS.misuse, "table": ARGS.table,
            "duplicate": ARGS.duplicate}[which]


def run(which, *args, env=None):
    """Runs the golden, sample, misuse, table or duplicate executable with
    unstable options on."""
    return subprocess.run([program(which), *UNSTABLE, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env if env is not None else clean_env(), timeout=300)


def json_lines(test, stdout):
    """The lines of a JSON stream, each parsed with its members in order as
    (key, value) pairs; checks the line syntax on the way."""
    test.assertTrue(stdout.endswith(b"\n"), stdout[-200:])
    test.assertNotIn(b"\r", stdout)
    parsed = []
    for line in stdout[:-1].split(b"\n"):
        text = line.decode("utf-8")
        test.assertTrue(text.startswith("{ ") and text.endswith(" }"), text)
        parsed.append(json.loads(text, object_pairs_hook=list))
    return parsed


# The JUnit runs checked by the report test and validated against the schema:
# name -> (executable, arguments, extra environment).
JUNIT_RUNS = {
    "all_pass": ("golden", ["--test-threads", "1"], {}),
    "failing": ("sample", ["--test-threads", "1", "--exact", "colour_fail_case", "fail_case", "message_case",
                           "ok_case"], {}),
    "show_output": ("sample", ["--test-threads", "1", "--show-output", "--exact", "ok_case",
                               "config::tests::parses", "fail_case"], {}),
    "empty_selection": ("sample", ["no_case_has_this_name"], {}),
    "ignored": ("sample", ["--test-threads", "1", "--exact", "ignored_case", "ignored_quiet_case", "ok_case"], {}),
    "ensure_time": ("golden", ["--ensure-time"], {"TEST_TIME_INTEGRATION": "0,0"}),
}


def junit_run(name):
    which, args, env = JUNIT_RUNS[name]
    return run(which, "--format", "junit", *args, env=clean_env(**env))


def main(prerequisites=lambda: None):
    """Reads the command line, checks the script's prerequisites (a text
    naming what is missing makes the script exit as skipped), runs the tests."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--golden", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--misuse", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--duplicate", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--schema", required=True)
    ARGS, rest = parser.parse_known_args()
    missing = prerequisites()
    if missing:
        print(f"SKIPPED: {missing}")
        sys.exit(SKIPPED)
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)
