#!/usr/bin/env python3
"""The complete examples of docs/guide.md, so that the guide cannot rot.

A fenced block whose info string is `cpp example <name> [key=value ...]` is a
complete source file, compiled on its own into an executable against the
runner library (with runner::main unless `main=own`). The keys:

  args="..."   the command line the example runs with (words as a shell splits them)
  env="K=V"    environment entries set for that run (words as a shell splits them)
  exit=N       the status the run must end with (default 0)
  run=no       build the example but do not run it
  needs=H      a public header runner/H the example needs: in a tree without it
               the example is reported as skipped instead of built
  source=F     the example is the file F of the project (a path from the
               project's root) and the block is an excerpt of it: the block
               must appear in the file, byte for byte, as one contiguous piece

A fenced block whose info string is `text output <name> [stream=stdout|stderr]`
quotes what that example prints: the run's standard output (or error) must
hold the quote, byte for byte, as one contiguous piece. Two things that differ
from run to run are read as equal on both sides: the number in a failure
report's `thread '<case>' (<number>)` and the time after "finished in ".

  extract --guide G --out DIR --headers RUNNER_DIR
      writes DIR/<name>.cpp for every example (only when its text changed) and
      DIR/examples.cmake, which lists them for the build.
  check --guide G --example NAME --executable PATH | --missing-header H
      runs one example and checks its status and every quote of it.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

# A skipped test, as the CMake registration declares it.
SKIPPED = 77

FENCE = re.compile(r"^(```+)(.*)$")
NAME = re.compile(r"^[a-z][a-z0-9_]*$")
KEYS = {"args", "env", "exit", "run", "needs", "main", "source"}

# Environment variables that change what a run does; the examples run
# without them unless they set them.
RUNNER_VARIABLES = ("UNSTABLE_BOOTSTRAP", "BACKTRACE", "MIN_STACK", "GOLDEN_RECORD", "GOLDEN_PRUNE",
                    "GOLDEN_UNREFERENCED", "GOLDEN_PENDING_DIR", "RUNNER_DEATH_STYLE", "RUNNER_DEATH_RERUN")


class GuideError(Exception):
    """A marked block the extractor cannot take, with its line in the guide."""


@dataclass
class Quote:
    stream: str
    text: str
    line: int


@dataclass
class Example:
    name: str
    code: str
    line: int
    args: list = field(default_factory=list)
    env: dict = field(default_factory=dict)
    exit: int = 0
    run: bool = True
    needs: str = ""
    source: str = ""
    own_main: bool = False
    quotes: list = field(default_factory=list)


def blocks(text):
    """The fenced blocks of a Markdown text: (info string, body, line of the
    opening fence). A block closes at a fence at least as long as its own."""
    lines = text.split("\n")
    found = []
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        fence, info = opening.group(1), opening.group(2).strip()
        body = []
        j = i + 1
        while j < len(lines) and not (lines[j].startswith(fence) and lines[j].strip("`") == ""):
            body.append(lines[j])
            j += 1
        if j == len(lines):
            raise GuideError(f"line {i + 1}: a fenced block that never closes")
        found.append((info, "\n".join(body) + "\n", i + 1))
        i = j + 1
    return found


def settings(words, line):
    """key=value words of an info string as a dictionary."""
    result = {}
    for word in words:
        key, equals, value = word.partition("=")
        if not equals or key not in KEYS:
            raise GuideError(f"line {line}: unknown example setting {word!r}")
        if key in result:
            raise GuideError(f"line {line}: {key} given twice")
        result[key] = value
    return result


def parse(text, root=Path(".")):
    """The examples of a guide, in order, with their quotes; `root` is the
    project's root, from which an example's source file is named."""
    examples = {}
    for info, body, line in blocks(text):
        try:
            words = shlex.split(info)
        except ValueError as error:
            raise GuideError(f"line {line}: {error}") from None
        if len(words) >= 2 and words[1] == "example":
            if len(words) < 3 or not NAME.match(words[2]):
                raise GuideError(f"line {line}: an example needs a name of lower-case letters, digits and _")
            name = words[2]
            if name in examples:
                raise GuideError(f"line {line}: a second example named {name}")
            given = settings(words[3:], line)
            example = Example(name=name, code=body, line=line)
            example.args = shlex.split(given.get("args", ""))
            for entry in shlex.split(given.get("env", "")):
                key, equals, value = entry.partition("=")
                if not equals:
                    raise GuideError(f"line {line}: env entry {entry!r} has no =")
                example.env[key] = value
            if not re.fullmatch(r"[0-9]+", given.get("exit", "0")):
                raise GuideError(f"line {line}: exit must be a number")
            example.exit = int(given.get("exit", "0"))
            if given.get("run", "yes") not in ("yes", "no"):
                raise GuideError(f"line {line}: run must be yes or no")
            example.run = given.get("run", "yes") == "yes"
            if given.get("main", "runner") not in ("runner", "own"):
                raise GuideError(f"line {line}: main must be runner or own")
            example.own_main = given.get("main") == "own"
            example.needs = given.get("needs", "")
            if "source" in given:
                example.source = given["source"]
                path = root / example.source
                if not path.is_file():
                    raise GuideError(f"line {line}: the source file {example.source} does not exist")
                whole = path.read_text(encoding="utf-8")
                if body not in whole:
                    raise GuideError(f"line {line}: the block is not an excerpt of {example.source}")
                example.code = whole
            examples[name] = example
        elif len(words) >= 2 and words[1] == "output":
            if len(words) < 3 or words[2] not in examples:
                raise GuideError(f"line {line}: an output block must name an example above it")
            stream = "stdout"
            for word in words[3:]:
                if word not in ("stream=stdout", "stream=stderr"):
                    raise GuideError(f"line {line}: unknown output setting {word!r}")
                stream = word.partition("=")[2]
            example = examples[words[2]]
            if not example.run:
                raise GuideError(f"line {line}: {example.name} is not run, so it has no output to quote")
            example.quotes.append(Quote(stream=stream, text=body, line=line))
    return list(examples.values())


def steady(text):
    """`text` with what differs from run to run made the same."""
    text = re.sub(r"(thread '[^'\n]*' \()[0-9]+\)", r"\1<id>)", text)
    return re.sub(r"finished in [0-9]+\.[0-9]+s", "finished in <time>", text)


def missing_quotes(example, stdout, stderr):
    """The quotes of `example` that its run's output does not hold."""
    streams = {"stdout": steady(stdout), "stderr": steady(stderr)}
    return [quote for quote in example.quotes if steady(quote.text) not in streams[quote.stream]]


def cmake_list(values):
    return ";".join(values)


def project_root(guide):
    """The project's root: the guide lies in its docs/ folder."""
    return guide.resolve().parent.parent


def extract(guide, out, headers):
    root = project_root(guide)
    examples = parse(guide.read_text(encoding="utf-8"), root)
    out.mkdir(parents=True, exist_ok=True)
    lines = ["# Written by tests/guide/guide_examples.py from docs/guide.md."]
    names = []
    for example in examples:
        if example.needs and not (headers / example.needs).is_file():
            lines.append(f"set(GUIDE_EXAMPLE_{example.name}_MISSING [==[runner/{example.needs}]==])")
        else:
            source = out / f"{example.name}.cpp"
            # The file is the block unchanged (or the source file it quotes),
            # so a position in a failure report is the line and column
            # within the block (or that file).
            code = example.code
            if not source.exists() or source.read_text(encoding="utf-8") != code:
                source.write_text(code, encoding="utf-8")
        if example.source:
            # Editing the quoted source file extracts again.
            lines.append("set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "
                         f"[==[{(root / example.source).as_posix()}]==])")
        lines.append(f"set(GUIDE_EXAMPLE_{example.name}_OWN_MAIN {'ON' if example.own_main else 'OFF'})")
        names.append(example.name)
    lines.append(f"set(GUIDE_EXAMPLES [==[{cmake_list(names)}]==])")
    manifest = "\n".join(lines) + "\n"
    target = out / "examples.cmake"
    if not target.exists() or target.read_text(encoding="utf-8") != manifest:
        target.write_text(manifest, encoding="utf-8")
    return 0


def check(guide, name, executable, missing_header):
    examples = {example.name: example for example in parse(guide.read_text(encoding="utf-8"), project_root(guide))}
    example = examples.get(name)
    if example is None:
        print(f"the guide has no example named {name}")
        return 1
    if missing_header:
        print(f"skipped: the example needs {missing_header}, which this tree does not have")
        return SKIPPED
    if not example.run:
        print(f"{name}: built, not run")
        return 0
    env = {k: v for k, v in os.environ.items() if not k.startswith("TEST_") and k not in RUNNER_VARIABLES}
    env.update(example.env)
    result = subprocess.run([executable, *example.args], capture_output=True, env=env, timeout=300)
    stdout = result.stdout.decode("utf-8", "replace")
    stderr = result.stderr.decode("utf-8", "replace")
    failures = []
    if result.returncode != example.exit:
        failures.append(f"exit status {result.returncode}, the guide expects {example.exit}")
    for quote in missing_quotes(example, stdout, stderr):
        failures.append(f"the {quote.stream} does not hold the quote at guide line {quote.line}:\n{quote.text}")
    if failures:
        print(f"example {name} (guide line {example.line}), run as {shlex.join([executable, *example.args])}:")
        for failure in failures:
            print("  " + failure)
        print(f"--- stdout ---\n{stdout}--- stderr ---\n{stderr}")
        return 1
    print(f"{name}: exit {result.returncode}, {len(example.quotes)} quote(s) found")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    extracting = commands.add_parser("extract")
    extracting.add_argument("--guide", type=Path, required=True)
    extracting.add_argument("--out", type=Path, required=True)
    extracting.add_argument("--headers", type=Path, required=True)
    checking = commands.add_parser("check")
    checking.add_argument("--guide", type=Path, required=True)
    checking.add_argument("--example", required=True)
    checking.add_argument("--executable", default="")
    checking.add_argument("--missing-header", default="")
    args = parser.parse_args(argv)
    try:
        if args.command == "extract":
            return extract(args.guide, args.out, args.headers)
        return check(args.guide, args.example, args.executable, args.missing_header)
    except GuideError as error:
        print(f"{args.guide}: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
