#!/usr/bin/env python3
# Fake tool: writes 100 MiB to stdout ("o" bytes) and 100 MiB to stderr ("e"
# bytes) in alternating 64 KiB chunks, so it blocks unless both streams are
# drained at the same time.
import os

CHUNK = 64 * 1024
out = b"o" * CHUNK
err = b"e" * CHUNK
for _ in range(100 * 1024 * 1024 // CHUNK):
    for fd, data in ((1, out), (2, err)):
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
