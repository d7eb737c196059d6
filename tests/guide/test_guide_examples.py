#!/usr/bin/env python3
"""Tests of guide_examples.py on small guides of their own: which blocks are
examples and quotes, the mistakes in marking them that it refuses, the files
it extracts, and that a quote must really be in the output."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import guide_examples  # noqa: E402

GUIDE = """# A guide

```cpp
int not_an_example = 0;
```

```cpp example first args="--test-threads 1 --exact" env="TEST_NOCAPTURE=1 'A=b c'" exit=101
RUNNER_CASE(one) {}
```

```text
not a quote
```

```text output first
line one
```

```text output first stream=stderr
error: x
```

````cpp example second run=no needs=golden.hpp main=own
```
````
"""


class Parsing(unittest.TestCase):
    def test_marked_blocks_become_examples_with_their_settings_and_quotes(self):
        first, second = guide_examples.parse(GUIDE)
        self.assertEqual(first.name, "first")
        self.assertEqual(first.code, "RUNNER_CASE(one) {}\n")
        self.assertEqual(first.args, ["--test-threads", "1", "--exact"])
        self.assertEqual(first.env, {"TEST_NOCAPTURE": "1", "A": "b c"})
        self.assertEqual(first.exit, 101)
        self.assertTrue(first.run)
        self.assertEqual([(q.stream, q.text) for q in first.quotes], [("stdout", "line one\n"), ("stderr", "error: x\n")])
        self.assertEqual((second.name, second.run, second.needs, second.own_main, second.code),
                         ("second", False, "golden.hpp", True, "```\n"))

    def test_mistakes_in_marking_are_refused_with_their_line(self):
        rows = [
            ("unknown setting", "```cpp example a colour=red\n```\n", "unknown example setting"),
            ("setting twice", "```cpp example a exit=1 exit=2\n```\n", "exit given twice"),
            ("no name", "```cpp example\n```\n", "needs a name"),
            ("bad name", "```cpp example Two-Words\n```\n", "needs a name"),
            ("same name twice", "```cpp example a\n```\n```cpp example a\n```\n", "second example named a"),
            ("env entry without =", "```cpp example a env=A\n```\n", "has no ="),
            ("exit not a number", "```cpp example a exit=x\n```\n", "exit must be a number"),
            ("quote of nothing", "```text output a\n```\n", "must name an example above it"),
            ("quote before example", "```text output a\n```\n```cpp example a\n```\n", "must name an example above"),
            ("quote of a built-only example", "```cpp example a run=no\n```\n```text output a\n```\n", "not run"),
            ("unknown stream", "```cpp example a\n```\n```text output a stream=log\n```\n", "unknown output setting"),
            ("unclosed block", "```cpp example a\nint x;\n", "never closes"),
        ]
        for label, text, message in rows:
            with self.subTest(label):
                with self.assertRaisesRegex(guide_examples.GuideError, message):
                    guide_examples.parse("intro\n" + text)


class SourceFiles(unittest.TestCase):
    SUITE = "#include <x>\n\nRUNNER_CASE(one) {\n  step();\n}\n"

    def test_an_example_with_a_source_is_that_file_and_its_block_an_excerpt_of_it(self):
        with tempfile.TemporaryDirectory() as root:
            root = Path(root)
            (root / "examples").mkdir()
            (root / "examples" / "suite.cpp").write_text(self.SUITE)
            rows = [
                ("excerpt", "RUNNER_CASE(one) {\n  step();\n}\n", None),
                ("not in the file", "RUNNER_CASE(two) {}\n", "not an excerpt of examples/suite.cpp"),
                ("lines changed", "RUNNER_CASE(one) {\n step();\n}\n", "not an excerpt"),
            ]
            for label, excerpt, message in rows:
                with self.subTest(label):
                    text = f"```cpp example a source=examples/suite.cpp\n{excerpt}```\n"
                    if message is None:
                        (example,) = guide_examples.parse(text, root)
                        self.assertEqual((example.code, example.source), (self.SUITE, "examples/suite.cpp"))
                    else:
                        with self.assertRaisesRegex(guide_examples.GuideError, message):
                            guide_examples.parse(text, root)
            with self.assertRaisesRegex(guide_examples.GuideError, "examples/none.cpp does not exist"):
                guide_examples.parse("```cpp example a source=examples/none.cpp\n```\n", root)


class Quotes(unittest.TestCase):
    REPORT = ("\nthread 'parses' (48213) failed at port.cpp:9:3:\nassertion `left == right` failed\n"
              "  left: 8080\n right: 80\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; "
              "0 measured; 0 filtered out; finished in 0.01s\n")

    def example(self, *quotes, stream="stdout"):
        example = guide_examples.Example(name="a", code="", line=1)
        example.quotes = [guide_examples.Quote(stream=stream, text=text, line=1) for text in quotes]
        return example

    def test_thread_number_and_run_time_may_differ_but_nothing_else(self):
        rows = [
            ("exact piece", "  left: 8080\n right: 80\n", True),
            ("other thread number", "thread 'parses' (7) failed at port.cpp:9:3:\n", True),
            ("other run time", "filtered out; finished in 12.34s\n", True),
            ("one byte differs", "  left: 8080\n right: 81\n", False),
            ("other position", "thread 'parses' (48213) failed at port.cpp:9:4:\n", False),
            ("other case's thread", "thread 'prints' (48213) failed", False),
            ("lines out of order", " right: 80\n  left: 8080\n", False),
            ("trailing line missing in the output", "right: 80\nextra\n", False),
        ]
        for label, quote, found in rows:
            with self.subTest(label):
                missing = guide_examples.missing_quotes(self.example(quote), self.REPORT, "")
                self.assertEqual(missing == [], found)

    def test_a_quote_is_looked_for_in_its_own_stream(self):
        self.assertEqual(len(guide_examples.missing_quotes(self.example("  left: 8080\n", stream="stderr"),
                                                           self.REPORT, "")), 1)
        self.assertEqual(guide_examples.missing_quotes(self.example("error: x\n", stream="stderr"), "", "error: x\n"),
                         [])


class Extracting(unittest.TestCase):
    def test_each_example_is_its_block_unchanged_and_a_missing_header_is_noted(self):
        with tempfile.TemporaryDirectory() as work:
            work = Path(work)
            guide = work / "guide.md"
            guide.write_text(GUIDE)
            headers = work / "runner"
            headers.mkdir()
            self.assertEqual(guide_examples.extract(guide, work / "out", headers), 0)
            self.assertEqual((work / "out" / "first.cpp").read_text(), "RUNNER_CASE(one) {}\n")
            self.assertFalse((work / "out" / "second.cpp").exists())
            manifest = (work / "out" / "examples.cmake").read_text()
            self.assertIn("set(GUIDE_EXAMPLE_second_MISSING [==[runner/golden.hpp]==])", manifest)
            self.assertIn("set(GUIDE_EXAMPLE_second_OWN_MAIN ON)", manifest)
            self.assertIn("set(GUIDE_EXAMPLES [==[first;second]==])", manifest)

            (headers / "golden.hpp").write_text("")
            guide_examples.extract(guide, work / "out", headers)
            self.assertEqual((work / "out" / "second.cpp").read_text(), "```\n")
            self.assertNotIn("MISSING", (work / "out" / "examples.cmake").read_text())


if __name__ == "__main__":
    unittest.main()
