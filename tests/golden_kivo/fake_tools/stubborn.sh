#!/usr/bin/env bash
# Fake tool that outlasts SIGTERM: it and its child (a long sleep) ignore it.
# It notes its own process id and the sleep's as empty files in the
# directory $FAKE_TOOL_PIDS, and "term-<its id>" there when a SIGTERM has
# reached it; only SIGKILL ends it.
trap ': >"$FAKE_TOOL_PIDS/term-$$"' TERM
(trap '' TERM; exec sleep 120) &
: >"$FAKE_TOOL_PIDS/$!"
: >"$FAKE_TOOL_PIDS/$$"
while :; do wait; done
