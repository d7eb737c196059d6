#!/usr/bin/env bash
# Fake tool: copies the settings file of its home to stdout, byte for byte.
exec cat "$HOME/.claude/settings.json"
