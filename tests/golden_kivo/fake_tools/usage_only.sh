#!/usr/bin/env bash
# Fake tool: shows a usage text that never names the command, exit 2.
echo "Usage: kivo COMMAND" >&2
exit 2
