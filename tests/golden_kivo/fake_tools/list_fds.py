#!/usr/bin/env python3
# Fake tool: prints the number of each descriptor it was started with, one
# per line (the descriptor used for the listing itself is closed by then).
import os

for name in sorted(os.listdir("/proc/self/fd"), key=int):
    try:
        os.fstat(int(name))
    except OSError:
        continue
    print(name)
