#!/usr/bin/env bash
# Fake tool: says nothing and always succeeds.
exit 0
