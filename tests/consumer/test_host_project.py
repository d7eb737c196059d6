#!/usr/bin/env python3
"""Black-box tests of tests/consumer/host_project built against the runner's
source tree: the runner keeps to its own names in a project with its own
SANITIZE and its own target called runner, adds no compile database there,
applies changed discovery settings on a plain rebuild, quotes any case name,
keeps one registry for cases of a shared library bound to itself, and says
what failed when a listing fails."""

import argparse
import json
import os
import subprocess
import sys
import unittest
from pathlib import Path

ARGS = None
QUOTED_NAMES = ["[open", "back\\slash", "close]==]bracket", "equals=]", "per%scent", "registers_from_a_plugin",
                "semi;colon", "sized::string", "sized::unsigned long", "table::row 1"]


def run(*command, **env):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=600,
                          env={**{k: v for k, v in os.environ.items() if k != "PLUGIN_HOST_READY"}, **env})


def ctest(*args):
    return run("ctest", "--test-dir", ARGS.build, *args)


def shown_tests():
    shown = ctest("--show-only=json-v1")
    assert shown.returncode == 0, shown.stderr
    return json.loads(shown.stdout)["tests"]


def reconfigure(**cache):
    """Sets cache entries and rebuilds, as a changed CMakeLists would."""
    configured = run("cmake", *[f"-D{name}={value}" for name, value in cache.items()], ARGS.build)
    assert configured.returncode == 0, configured.stdout + configured.stderr
    built = run("cmake", "--build", ARGS.build)
    assert built.returncode == 0, built.stdout + built.stderr


class OwnNames(unittest.TestCase):
    def test_the_hosts_sanitize_and_runner_target_stay_the_hosts(self):
        commands = run("ninja", "-C", ARGS.build, "-t", "commands").stdout
        self.assertNotIn("-fsanitize", commands)
        result = ctest("-L", "^host$")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("100% tests passed, 0 tests failed out of 1", result.stdout)

    def test_no_compile_database_of_the_runners_files(self):
        self.assertFalse((ARGS.build / "compile_commands.json").exists())


class Discovery(unittest.TestCase):
    def test_changed_prefix_and_properties_apply_on_a_plain_rebuild(self):
        self.addCleanup(reconfigure, HOST_TEST_PREFIX="", HOST_LABEL="host")
        reconfigure(HOST_TEST_PREFIX="renamed.", HOST_LABEL="relabelled")
        host = [t for t in shown_tests() if t["command"][0].endswith("/host_cases")]
        self.assertEqual([t["name"] for t in host], ["renamed.uses_the_hosts_own_runner"])
        labels = [p["value"] for p in host[0]["properties"] if p["name"] == "LABELS"]
        self.assertEqual(labels, [["relabelled"]])

    def test_any_name_is_quoted_and_reaches_the_runner_whole(self):
        plugin = [t for t in shown_tests() if t["command"][0].endswith("/plugin_host")]
        self.assertEqual(sorted(t["name"] for t in plugin), sorted(QUOTED_NAMES))
        for test in plugin:
            self.assertEqual(test["command"][-3:], ["--exact", "--", test["name"]])
        result = ctest("-E", "uses_the_hosts_own_runner")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn(f"0 tests failed out of {len(QUOTED_NAMES)}", result.stdout)

    def test_a_failed_listing_says_what_failed(self):
        self.addCleanup(reconfigure, HOST_DISCOVERY_ENVIRONMENT="PLUGIN_HOST_READY=1")
        reconfigure(HOST_DISCOVERY_ENVIRONMENT="UNRELATED=1")
        result = ctest("--output-on-failure")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("plugin_host_DISCOVERY_FAILED", result.stdout)
        self.assertIn("plugin_host: PLUGIN_HOST_READY is not set", result.stdout)
        self.assertNotIn("NOT_BUILT", result.stdout)

    def test_output_of_its_own_main_is_named_as_what_breaks_the_listing(self):
        self.addCleanup(reconfigure, HOST_DISCOVERY_ENVIRONMENT="PLUGIN_HOST_READY=1")
        reconfigure(HOST_DISCOVERY_ENVIRONMENT="PLUGIN_HOST_READY=1;PLUGIN_HOST_GREETING=plugin_host starts")
        result = ctest("--output-on-failure")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("plugin_host_DISCOVERY_FAILED", result.stdout)
        self.assertIn("plugin_host: 'plugin_host starts'. While it lists its cases (--list --format terse), the "
                      "executable must write nothing but the listing to standard output", result.stdout)


class SharedLibrary(unittest.TestCase):
    def test_cases_of_a_library_bound_to_its_own_runner_copy_share_the_registry(self):
        listed = run(ARGS.build / "plugin_host", "--list", "--format", "terse", PLUGIN_HOST_READY="1")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertIn("registers_from_a_plugin: test\n", listed.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True, help="the host project's build folder")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
