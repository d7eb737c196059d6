#!/usr/bin/env bash
# Fake tool: writes 300,000 "e" bytes to stderr and exits 0, so that a case
# that looks for a marker there fails with a message that long.
head -c 300000 /dev/zero | tr '\0' e >&2
