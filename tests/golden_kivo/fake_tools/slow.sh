#!/usr/bin/env bash
# Fake tool that keeps running: it starts a long sleep, notes its own process
# id and the sleep's as empty files in the directory $FAKE_TOOL_PIDS, and
# waits. With "setup" as its command it instead waits until
# $FAKE_TOOL_WAIT_FOR process ids are noted there, then exits 0 without the
# READY marker, so that the case fails while the others still run.
if [ "${1:-}" = setup ]; then
  while [ "$(ls -A "$FAKE_TOOL_PIDS" | wc -l)" -lt "${FAKE_TOOL_WAIT_FOR:-0}" ]; do sleep 0.02; done
  exit 0
fi
sleep 120 &
: >"$FAKE_TOOL_PIDS/$!"
: >"$FAKE_TOOL_PIDS/$$"
wait
