#!/usr/bin/env python3
"""Wall time of whole golden runs, against the launch floor.

Each round runs every given golden executable --runs times (interleaved, so
that the load of a shared machine falls on all alike) and, as the floor,
starts the tool under test directly as many times as one golden run starts
it (eleven: the nine cases, plus the setup and stop of the delivery case),
each in a fresh home. Prints the mean milliseconds per run of each, per
round, and the median over the rounds.

    bench/golden_run.py --tool target/debug/kivo.exe build/golden_kivo other/golden_kivo
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

TOOL_WORDS = [["setup", "recvr"], ["deliver", "recvr", "x"], ["stop", "recvr"], ["deliver", "nosuchid", "x"],
              ["list"], ["session-resume"], ["cleanup-session"], ["setup", "testid"], ["stop", "--all"],
              ["stop", "nosuchid"], ["foobar"]]


def clean_env():
    return {k: v for k, v in os.environ.items()
            if not k.startswith(("TEST_", "GOLDEN_")) and k not in ("KIVO_BINARY", "UNSTABLE_BOOTSTRAP")}


def golden_run(program, env):
    result = subprocess.run([program, "--format", "terse"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=env, timeout=600)
    if result.returncode != 0:
        raise SystemExit(f"{program} failed with status {result.returncode}")


def floor_run(tool, env):
    for words in TOOL_WORDS:
        with tempfile.TemporaryDirectory() as home:
            os.makedirs(os.path.join(home, ".claude", "kivory"))
            subprocess.run([tool, *words], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env={**env, "HOME": home}, timeout=600)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True, help="the tool under test, for the launch floor")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("golden", nargs="+", help="golden executables to time")
    args = parser.parse_args()
    env = clean_env()
    subjects = [("launch floor", lambda: floor_run(args.tool, env))]
    subjects += [(program, lambda program=program: golden_run(program, env)) for program in args.golden]
    means = {name: [] for name, _ in subjects}
    for round_number in range(1, args.rounds + 1):
        for name, body in subjects:
            started = time.perf_counter()
            for _ in range(args.runs):
                body()
            means[name].append((time.perf_counter() - started) * 1000 / args.runs)
        print(f"round {round_number}: " + "; ".join(f"{name} {means[name][-1]:.1f} ms" for name, _ in subjects),
              flush=True)
    for name, _ in subjects:
        print(f"median over {args.rounds} rounds: {name}: {statistics.median(means[name]):.1f} ms per run")


if __name__ == "__main__":
    main()
