#!/usr/bin/env bash
# Fake tool: reports what it was given: each argument, HOME, KIVO, LIVE, the
# entries of .claude/kivory, and everything on its standard input.
for word in "$@"; do printf 'arg=%s\n' "$word"; done
printf 'HOME=%s\nKIVO=%s\nLIVE=%s\n' "$HOME" "$KIVO" "$LIVE"
printf 'kivory=[%s]\n' "$(ls -A "$HOME/.claude/kivory")"
printf 'stdin=[%s]\n' "$(cat)"
