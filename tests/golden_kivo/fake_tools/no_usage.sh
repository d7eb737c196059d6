#!/usr/bin/env bash
# Fake tool: names the unknown command but shows no usage text, exit 2.
echo "unknown command '${1:-}'" >&2
exit 2
