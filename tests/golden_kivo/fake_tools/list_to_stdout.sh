#!/usr/bin/env bash
# Fake tool: writes its "empty" message to stdout instead of stderr.
echo "No kivos."
