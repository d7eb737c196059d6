#!/usr/bin/env bash
# Fake tool: a changed kivo. It writes every marker the cases look for and
# makes setup's ready file, but `list` prints a line on stdout and exits 3,
# and `session-resume` exits 4.
case "${1:-}" in
  setup)
    mkdir -p "$HOME/.claude/kivory/$2" && touch "$HOME/.claude/kivory/$2/ready"
    echo "READY:$2" >&2
    ;;
  deliver)
    if [ "$2" = recvr ]; then
      echo "SENT:$2" >&2
    else
      echo "NO_PERCH:$2" >&2
      exit 1
    fi
    ;;
  stop) echo "STOPPED:$2" >&2 ;;
  list)
    echo "No kivos." >&2
    echo "changed listing"
    exit 3
    ;;
  session-resume) exit 4 ;;
  cleanup-session) ;;
  *)
    echo "unknown command '${1:-}'" >&2
    echo "Usage: kivo COMMAND" >&2
    exit 2
    ;;
esac
