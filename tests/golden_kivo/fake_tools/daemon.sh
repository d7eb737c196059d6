#!/usr/bin/env bash
# Fake tool that leaves a background process in its process group and exits
# 0 at once: the process, away from the tool's pipes, keeps writing a file
# into $HOME and notes its process id as an empty file in $FAKE_TOOL_PIDS.
(while :; do : >"$HOME/late"; sleep 0.01; done) </dev/null >/dev/null 2>&1 &
: >"$FAKE_TOOL_PIDS/$!"
