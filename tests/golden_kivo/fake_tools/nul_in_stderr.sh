#!/usr/bin/env bash
# Fake tool: writes a NUL byte between two words on standard error, with no
# marker, and exits 0.
printf 'nul\0after' >&2
