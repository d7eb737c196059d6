#!/usr/bin/env bash
# Fake tool: says nothing and always exits with 42.
exit 42
