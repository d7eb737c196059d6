#!/usr/bin/env bash
# Fake tool: writes the marker the real tool would write for each command,
# but keeps no state (setup creates no ready file) and exits 0, except for an
# unknown command (exit 2).
case "${1:-}" in
  setup) echo "READY:$2" >&2 ;;
  deliver) echo "SENT:$2" >&2 ;;
  stop) echo "STOPPED:$2" >&2 ;;
  list) echo "No kivos." >&2 ;;
  session-resume | cleanup-session) ;;
  *)
    echo "unknown command '${1:-}'" >&2
    echo "Usage: kivo COMMAND" >&2
    exit 2
    ;;
esac
