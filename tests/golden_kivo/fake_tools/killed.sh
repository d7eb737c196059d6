#!/usr/bin/env bash
# Fake tool: ends itself with SIGKILL.
echo "about to die" >&2
kill -KILL $$
